#pragma once

#include <kardovia/Kardo.h>
#include <kardovia/KardoDispatch.h>

#include <QJSValue>
#include <QObject>

#include <memory>
#include <vector>

namespace kardovia::script {

class ScriptHost;

// One control as the script holds it: the control, its dispatch object, and the site through
// which its events, notifications and message boxes reach the script. The script never sees
// this object directly; a proxy turns member names into calls of `shape` and `call`. The
// engine owns it: once the script has dropped the control's proxy, the engine deletes it. So
// it holds no script values of its own; its handlers are kept on the script's side.
class ScriptControl : public QObject, private Site {
    Q_OBJECT

  public:
    explicit ScriptControl(ScriptHost& host);
    ~ScriptControl() override;

    [[nodiscard]] Kardo& kardo() noexcept { return kardo_; }
    [[nodiscard]] const std::shared_ptr<KardoDispatch>& dispatch() const noexcept { return dispatch_; }

    // "value" for a property read without arguments, "call" for a member that is called,
    // "missing" for a name the control lacks.
    Q_INVOKABLE QString shape(const QString& name);
    Q_INVOKABLE QJSValue call(const QString& name, const QString& kind, const QJSValue& args);
    Q_INVOKABLE QJSValue invokeId(int dispid, const QString& kind, const QJSValue& args);
    Q_INVOKABLE QJSValue dispidOf(const QString& name);

    [[nodiscard]] const ScriptHost& host() const noexcept { return host_; }

  private:
    void propertyChanged(std::u16string_view name) override;
    MessageResult messageBox(std::u16string_view text, MessageStyle style, std::u16string_view title) override;
    void beep() override {}

    std::optional<DispId> resolve(const QString& name);

    ScriptHost& host_;
    Kardo kardo_;
    std::shared_ptr<KardoDispatch> dispatch_;
};

} // namespace kardovia::script
