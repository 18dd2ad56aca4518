#include "ui/MessageBox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace kardovia {

namespace {

// A style is a sum of three parts: the buttons, the icon and the default button.
constexpr int kButtonsMask = 0x0F;
constexpr int kIconMask = 0xF0;
constexpr int kDefaultMask = 0xF00;
constexpr int kYesNo = 4;
constexpr int kSecondDefault = 256;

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
    if ((style & kButtonsMask) == kYesNo) {
        QPushButton* yes = box.addButton(QCoreApplication::translate("Kardovia", "Да"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QCoreApplication::translate("Kardovia", "Нет"), QMessageBox::NoRole);
        box.setDefaultButton((style & kDefaultMask) == kSecondDefault ? no : yes);
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes ? MessageResult::Yes : MessageResult::No;
    }
    QPushButton* ok = box.addButton(QCoreApplication::translate("Kardovia", "ОК"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    return MessageResult::Ok;
}

} // namespace kardovia
