#include "ui/QtSite_p.h"

#include "ui/MessageBox_p.h"
#include "ui/Translation_p.h"

#include <QApplication>
#include <QMetaMethod>

namespace kardovia {

QtSite::QtSite(QWidget* owner) : owner_(owner), messageBox_(showMessageBox) {}

void QtSite::propertyChanged(std::u16string_view name)
{
    if (propertyChanged_) {
        propertyChanged_(name);
    }
    if (isSignalConnected(QMetaMethod::fromSignal(&QtSite::propertyChangeNotified))) {
        Q_EMIT propertyChangeNotified(toQString(name));
    }
}

void QtSite::setPropertyChangedHandler(std::function<void(std::u16string_view name)> handler)
{
    propertyChanged_ = std::move(handler);
}

MessageResult QtSite::messageBox(std::u16string_view text, MessageStyle style, std::u16string_view title)
{
    // The control speaks Russian; the user reads the language installed.
    return showHostMessage(translatedControlText(text), style, translatedControlText(title));
}

MessageResult QtSite::showHostMessage(const QString& text, MessageStyle style, const QString& title)
{
    // While the entry dialog is open the box belongs on top of it, not behind it.
    QWidget* parent = QApplication::activeModalWidget();
    if (parent == nullptr && owner_ != nullptr) {
        parent = owner_->window();
    }
    return messageBox_(parent, text, style, title);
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
