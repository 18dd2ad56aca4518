#include "ui/RecordLabel_p.h"

#include <QAccessible>
#include <QEvent>
#include <QPainter>
#include <QStyle>

namespace kardovia {

RecordLabel::RecordLabel(QWidget* parent) : QLabel(parent)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setAutoFillBackground(true);
    // Both set, so that neither follows a dark palette: the text would turn white on white.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(255, 255, 255));
    colours.setColor(QPalette::WindowText, QColor(0, 0, 0));
    setPalette(colours);
}

void RecordLabel::showText(const QString& text)
{
    if (text == this->text()) {
        return;
    }
    setText(text);
    updateToolTip();
    QAccessibleValueChangeEvent changed(this, text);
    QAccessible::updateAccessibility(&changed);
}

void RecordLabel::setShortForms(QStringList forms)
{
    if (forms == shortForms_) {
        return;
    }
    shortForms_ = std::move(forms);
    shownValid_ = false;
    updateToolTip();
    update();
}

// Both at once, so that what fits is measured once per move rather than once for each.
void RecordLabel::showText(const QString& text, QStringList forms)
{
    if (forms != shortForms_) {
        shortForms_ = std::move(forms);
        shownValid_ = false;
        if (text == this->text()) {
            updateToolTip();
            update();
            return;
        }
    }
    showText(text);
}

// The room QLabel leaves for its text inside the border: the contents less its indent, which
// with a frame is half an "x" on either side.
int RecordLabel::room() const
{
    const int side = indent() >= 0 ? indent() : (frameWidth() > 0 ? fontMetrics().horizontalAdvance(u'x') / 2 : 0);
    return contentsRect().width() - 2 * side;
}

// The sum of the characters' advances, each measured once, stands within a few pixels of the
// text's width (kerning and shaping move it little): only a text that close to the room is
// measured whole.
bool RecordLabel::fits(const QString& text) const
{
    const QFontMetrics metrics = fontMetrics();
    const int generation = fontGeneration.load(std::memory_order_relaxed);
    if (!advances_ || advancesGeneration_ != generation) {
        advances_ = sharedGlyphAdvances(font(), this);
        advancesGeneration_ = generation;
    }
    GlyphAdvances& advances = *advances_;
    int estimate = 0;
    for (const QChar character : text) {
        auto advance = advances.constFind(character.unicode());
        if (advance == advances.cend()) {
            advance = advances.insert(character.unicode(), metrics.horizontalAdvance(character));
        }
        estimate += *advance;
    }
    const int available = room();
    const int slack = 2 + static_cast<int>(text.size()) / 2;
    if (estimate + slack < available) {
        return true;
    }
    if (estimate - slack > available) {
        return false;
    }
    return metrics.horizontalAdvance(text) <= available;
}

QString RecordLabel::shownText() const
{
    // Measuring a text is what a move would otherwise spend most of its time on: what is shown
    // is kept until the text, the forms, the width or the font change.
    const int width = contentsRect().width();
    if (shownValid_ && shownFor_ == text() && shownWidth_ == width) {
        return shown_;
    }
    shownFor_ = text();
    shownWidth_ = width;
    shownValid_ = true;
    shown_ = measureShownText();
    return shown_;
}

QString RecordLabel::measureShownText() const
{
    if (shortForms_.isEmpty() || fits(text())) {
        return text();
    }
    for (const QString& form : shortForms_) {
        if (fits(form)) {
            return form;
        }
    }
    return shortForms_.back();
}

void RecordLabel::setRoomFor(const QString& sample)
{
    roomFor_ = sample;
    updateGeometry();
}

QSize RecordLabel::sizeHint() const
{
    const QSize own = QLabel::sizeHint();
    if (roomFor_.isEmpty()) {
        return own;
    }
    const QFontMetrics metrics = fontMetrics();
    const int side = indent() >= 0 ? indent() : metrics.horizontalAdvance(u'x') / 2;
    return {metrics.horizontalAdvance(roomFor_) + 2 * side + 2 * frameWidth() + 2, own.height()};
}

void RecordLabel::updateToolTip()
{
    if (!shortForms_.isEmpty()) {
        setToolTip(shownText() == text() ? QString() : text());
    }
}

void RecordLabel::paintEvent(QPaintEvent* event)
{
    const QString shown = shownText();
    if (shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const int indent = fontMetrics().horizontalAdvance(u'x') / 2;
    // Even the shortest form may be too wide (a six-digit count in a wide font): it ends in "…"
    // rather than being cut off mid-digit.
    const QRect room = contentsRect().adjusted(indent, 0, -indent, 0);
    style()->drawItemText(&painter, room, int(alignment()), palette(), isEnabled(),
                          fontMetrics().elidedText(shown, Qt::ElideRight, room.width()), foregroundRole());
}

void RecordLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    updateToolTip();
}

void RecordLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        shownValid_ = false;
        advances_.reset();
        updateToolTip();
    }
}

} // namespace kardovia
