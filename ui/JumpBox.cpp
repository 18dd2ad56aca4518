#include "ui/JumpBox_p.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include <limits>

namespace kardovia {

namespace {

constexpr char16_t kBackspace = 8;

// A key types a character when it carries text and is neither a shortcut nor Delete, whose
// text (127) is an editing command rather than a character.
bool typesCharacter(const QKeyEvent& event)
{
    if (event.text().isEmpty() || event.key() == Qt::Key_Delete) {
        return false;
    }
    const Qt::KeyboardModifiers shortcut = Qt::ControlModifier | Qt::MetaModifier;
    return (event.modifiers() & shortcut) == Qt::NoModifier;
}

} // namespace

JumpBox::JumpBox(QWidget* parent) : QLineEdit(parent)
{
    setMaxLength(std::numeric_limits<int>::max()); // no limit on the length
}

bool JumpBox::passes(QChar typed) noexcept
{
    const char16_t code = typed.unicode();
    return code == kBackspace || (code >= u'0' && code <= u'9');
}

void JumpBox::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enterJumps_ && enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept(); // the jump is the box's answer; no default button hears it
        Q_EMIT enterPressed();
        return;
    }
    if (typesCharacter(*event) && rejectTyped(event->text())) {
        event->accept(); // Enter included: it stops here and reaches no default button
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void JumpBox::inputMethodEvent(QInputMethodEvent* event)
{
    if (rejectTyped(event->commitString())) {
        event->accept();
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

void JumpBox::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    setSelection(0, static_cast<int>(text().size()));
}

bool JumpBox::rejectTyped(const QString& typed)
{
    QString digits;
    int rejected = 0;
    for (const QChar c : typed) {
        if (!passes(c)) {
            ++rejected;
        } else if (c.isDigit()) {
            digits += c;
        }
    }
    if (rejected == 0) {
        return false;
    }
    // Characters typed together are still judged one by one.
    if (!digits.isEmpty()) {
        insert(digits);
    }
    for (int i = 0; i < rejected; ++i) {
        Q_EMIT characterRejected();
    }
    return true;
}

} // namespace kardovia
