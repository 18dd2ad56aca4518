#pragma once

#include <kardovia/Kardo.h>
#include <kardovia/KardoDispatch.h>

#include <QJSValue>
#include <QObject>

#include <memory>
#include <span>
#include <vector>

#ifdef KARDOVIA_SCRIPT_ENGINE_PRIVATE
// The engine's own view of one call from a script: its arguments as the script's values, as many
// as it gave, and room for the result. A method taking it is called without any conversion.
class QQmlV4Function;
Q_DECLARE_OPAQUE_POINTER(QQmlV4Function*)
#endif

namespace kardovia::script {

class ScriptHost;

// One control as the script holds it: the control, its dispatch object, and the site through
// which its events, notifications and message boxes reach the script. The script never sees
// this object directly; a proxy learns each name's member once from `memberOf`, then turns
// every use into one call of `get`, `put` or `call` by dispatch id. The engine owns it: once
// the script has dropped the control's proxy, the engine deletes it. So it holds no script
// values of its own; its handlers are kept on the script's side.
class ScriptControl : public QObject, private Site {
    Q_OBJECT

  public:
    explicit ScriptControl(ScriptHost& host);
    ~ScriptControl() override;

    [[nodiscard]] Kardo& kardo() noexcept { return kardo_; }
    [[nodiscard]] const std::shared_ptr<KardoDispatch>& dispatch() const noexcept { return dispatch_; }
    [[nodiscard]] const ScriptHost& host() const noexcept { return host_; }

    // The member a name reaches, in any case, as its dispatch id times two, plus one when it is
    // called rather than read (a method, or a property read with an index); -1 when the
    // control lacks it.
    Q_INVOKABLE int memberOf(const QString& name) const;
    // get(id), put(id, value) and call(id, values...) (or call(id, count, [values...]) where
    // kCallGathersArguments): one dispatch call with the script's values, answering with the
    // result (a method without one answers with what it wrote back into its argument). They
    // go through the engine's public API, or with KARDOVIA_SCRIPT_ENGINE_PRIVATE through its
    // private one, which is faster; the rest of the script host is the same either way.
#ifdef KARDOVIA_SCRIPT_ENGINE_PRIVATE
    Q_INVOKABLE void get(QQmlV4Function* args);
    Q_INVOKABLE void put(QQmlV4Function* args);
    Q_INVOKABLE void call(QQmlV4Function* args);
#else
    Q_INVOKABLE QJSValue get(int id);
    Q_INVOKABLE void put(int id, const QJSValue& value);
    Q_INVOKABLE QJSValue call(int id, int count, const QJSValue& gathered);
#endif
    static const bool kCallGathersArguments;
    // Whether the script has handlers for the event ("changeposition" or "propertychanged"):
    // a control without any raises nothing into the script.
    Q_INVOKABLE void listen(const QString& event, bool listening);
    Q_INVOKABLE QJSValue invokeId(int dispid, const QString& kind, const QJSValue& args);
    Q_INVOKABLE QJSValue dispidOf(const QString& name);

  private:
    void propertyChanged(std::u16string_view name) override;
    MessageResult messageBox(std::u16string_view text, MessageStyle style, std::u16string_view title) override;
    void beep() override {}

    std::optional<DispId> resolve(const QString& name);
#ifdef KARDOVIA_SCRIPT_ENGINE_PRIVATE
    void invokeFrom(QQmlV4Function* args, InvokeKind kind);
#else
    QJSValue invokeWith(DispId id, InvokeKind kind, std::span<Variant> values);
#endif

    ScriptHost& host_;
    Kardo kardo_;
    std::shared_ptr<KardoDispatch> dispatch_;
    std::optional<Kardo::Cookie> changePositionSink_; // advised while the script listens
    bool hearsPropertyChanges_ = false;
};

} // namespace kardovia::script
