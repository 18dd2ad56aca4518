// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include "ground/Ports.h"
#include "ui/MessageBoxFunction.h"
#include "ui/QtText_p.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace kardovia {

// The site a control has on a Qt form: the message box, the beep and the property-change
// notification, each also announced as a signal.
class QtSite : public QObject, public Site {
    Q_OBJECT

  public:
    // owner: the widget whose window parents the message boxes.
    explicit QtSite(QWidget* owner);

    void propertyChanged(std::u16string_view name) override;
    [[nodiscard]] MessageResult messageBox(std::u16string_view text, MessageStyle style,
                                           std::u16string_view title) override;
    void beep() override;
    // A box in the words of the host, which are already in the language it shows.
    [[nodiscard]] MessageResult showHostMessage(const QString& text, MessageStyle style, const QString& title);

    void setMessageBoxFunction(MessageBoxFunction function);
    // Called first on every property-change notification, without the cost of a signal: an
    // export sends one per cell.
    void setPropertyChangedHandler(std::function<void(std::u16string_view name)> handler);

  Q_SIGNALS:
    void propertyChangeNotified(const QString& name);
    void beeped();

  private:
    QPointer<QWidget> owner_;
    MessageBoxFunction messageBox_;
    std::function<void(std::u16string_view name)> propertyChanged_;
};

} // namespace kardovia
