#include "ui/QtSite.h"

#include "ui/MessageBox.h"

#include <QApplication>

namespace kardovia {

QtSite::QtSite(QWidget* owner) : owner_(owner), messageBox_(showMessageBox) {}

void QtSite::propertyChanged(std::u16string_view name)
{
    // An export puts CurrentPosition once per cell: its name is not rebuilt every time.
    static const QString position = QStringLiteral("CurrentPosition");
    Q_EMIT propertyChangeNotified(name == u"CurrentPosition" ? position : toQString(name));
}

int QtSite::messageBox(std::u16string_view text, int style, std::u16string_view title)
{
    // While the entry dialog is open the box belongs on top of it, not behind it.
    QWidget* parent = QApplication::activeModalWidget();
    if (parent == nullptr && owner_ != nullptr) {
        parent = owner_->window();
    }
    return messageBox_(parent, toQString(text), style, toQString(title));
}

void QtSite::beep()
{
    QApplication::beep();
    Q_EMIT beeped();
}

void QtSite::setMessageBoxFunction(MessageBoxFunction function)
{
    messageBox_ = function ? std::move(function) : MessageBoxFunction(showMessageBox);
}

} // namespace kardovia
