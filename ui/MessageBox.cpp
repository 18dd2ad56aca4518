#include "ui/MessageBox_p.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <span>
#include <vector>

namespace kardovia {

namespace {

// A style is a sum of three parts: the buttons, the icon and the default button.
constexpr int kButtonsMask = 0x0F;
constexpr int kIconMask = 0xF0;
constexpr int kDefaultMask = 0xF00;
constexpr int kDefaultStep = 256;

struct Choice {
    const char* text;
    QMessageBox::ButtonRole role;
    MessageResult result;
};

// Each set of buttons in the style's order; the last one is what Esc and the window's close
// button answer. The roles let Qt lay them out as the platform lays out its own.
constexpr Choice kOk[] = {{QT_TRANSLATE_NOOP("Kardovia", "ОК"), QMessageBox::AcceptRole, MessageResult::Ok}};
constexpr Choice kYesNo[] = {{QT_TRANSLATE_NOOP("Kardovia", "Да"), QMessageBox::YesRole, MessageResult::Yes},
                             {QT_TRANSLATE_NOOP("Kardovia", "Нет"), QMessageBox::NoRole, MessageResult::No}};
constexpr Choice kYesNoCancel[] = {
    {QT_TRANSLATE_NOOP("Kardovia", "Да"), QMessageBox::YesRole, MessageResult::Yes},
    {QT_TRANSLATE_NOOP("Kardovia", "Нет"), QMessageBox::NoRole, MessageResult::No},
    {QT_TRANSLATE_NOOP("Kardovia", "Отмена"), QMessageBox::RejectRole, MessageResult::Cancel}};

std::span<const Choice> choicesOf(int style)
{
    switch (style & kButtonsMask) {
    case 3: return kYesNoCancel;
    case 4: return kYesNo;
    default: return kOk;
    }
}

QMessageBox::Icon iconOf(int style)
{
    switch (style & kIconMask) {
    case 16: return QMessageBox::Critical;
    case 32: return QMessageBox::Question;
    case 48: return QMessageBox::Warning;
    case 64: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

MessageResult showMessageBox(QWidget* parent, const QString& text, MessageStyle typed, const QString& title)
{
    const int style = static_cast<int>(typed);
    // Message texts break lines with CR LF; Qt breaks them at LF alone.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    QMessageBox box(iconOf(style), title, shown, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    const std::span<const Choice> choices = choicesOf(style);
    std::vector<QPushButton*> buttons;
    for (const Choice& choice : choices) {
        buttons.push_back(box.addButton(QCoreApplication::translate("Kardovia", choice.text), choice.role));
    }
    const auto defaultIndex = std::min<std::size_t>((style & kDefaultMask) / kDefaultStep, buttons.size() - 1);
    box.setDefaultButton(buttons[defaultIndex]);
    box.setEscapeButton(buttons.back());
    box.exec();
    const auto pressed = std::find(buttons.begin(), buttons.end(), box.clickedButton());
    return pressed == buttons.end() ? choices.back().result : choices[pressed - buttons.begin()].result;
}

} // namespace kardovia
