#pragma once

#include <kardovia/AutomationObject.h>
#include <kardovia/Ports.h>

#include <QJSEngine>
#include <QJSValue>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <deque>
#include <optional>

namespace kardovia::script {

class ScriptControl;

// Runs one script on one thread with any number of controls. The script sees `host` and
// `print`; everything a control does reaches it through dispatch.
class ScriptHost : public QObject {
    Q_OBJECT

  public:
    explicit ScriptHost(QStringList args);
    ~ScriptHost() override;

    // The process exit code: 0 when the script ends, 1 when an uncaught exception (or an
    // exception out of an event handler) ends it, n after host.exit(n), kTimedOut when it is
    // still running once the time limit has passed.
    int run(const QString& path, const QString& source);
    static constexpr int kTimedOut = 124;
    // How long a script may run; without a limit it runs until it ends. An engine that
    // compiles the script may crash when it is stopped: see main.
    void setTimeLimit(std::chrono::milliseconds limit) { timeLimit_ = limit; }

    [[nodiscard]] QJSEngine& engine() noexcept { return engine_; }

    // Message boxes never block: each is recorded and answered from the queue.
    MessageResult messageBox(std::u16string_view text, MessageStyle style, std::u16string_view title);

    // Raises an event of the control to the handlers the script connected, in connection
    // order. An exception out of a handler has no caller to go to: the script ends. So does a
    // handler that would run inside kMostNestedHandlers others, with the engine's error for
    // a recursion that has exhausted its stack.
    void raiseEvent(ScriptControl& control, const QString& event, const QJSValueList& args);
    static constexpr int kMostNestedHandlers = 200;
    // A plain assignment obj[name] = value; the exception it raised, or undefined.
    QJSValue assign(const QJSValue& object, const QString& name, const QJSValue& value);
    [[nodiscard]] bool isExtensible(const QJSValue& object);

    // An exception a script raised inside a dispatch call: thrown on, unchanged, when the call
    // returns its failure to the script.
    void keepException(const QJSValue& exception) { pendingException_ = exception; }
    // Throws a failed call into the script: the kept exception, or an Error with number and
    // description.
    void throwFailure(const InvokeResult& failure);
    void throwError(int number, const QString& description);

    [[nodiscard]] bool stopping() const noexcept { return exitRequested_ || failed_ || timedOut_; }
    // The controls of this host that exist now, those the engine has not yet freed included.
    [[nodiscard]] int controlCount() const noexcept { return controlCount_; }
    [[nodiscard]] ScriptControl* controlOf(const QJSValue& token) const;
    // A value as dispatch should see it: a control's proxy becomes the control's token, any
    // other value stays as it is. An exception the script raised on the way (an object of its
    // own may trap every property read) is thrown into the script, and the value is undefined.
    [[nodiscard]] QJSValue nativeOf(const QJSValue& value);

    Q_INVOKABLE QJSValue create();
    Q_INVOKABLE QJSValue load(const QJSValue& bag);
    Q_INVOKABLE QJSValue save(const QJSValue& control);
    Q_INVOKABLE QJSValue invoke(const QJSValue& control, int dispid, const QString& kind, const QJSValue& args);
    Q_INVOKABLE QJSValue dispid(const QJSValue& control, const QString& name);
    Q_INVOKABLE QJSValue typeinfo();
    Q_INVOKABLE QJSValue messages() const { return messages_; }
    // An Error carrying the number and its standard description.
    Q_INVOKABLE QJSValue error(int number);
    Q_INVOKABLE void answer(const QJSValue& answers);
    Q_INVOKABLE void print(const QString& line);
    Q_INVOKABLE void exit(int code);

  private:
    friend class ScriptControl; // counts itself in and out
    ScriptControl& newControl();
    static void deleteDroppedControls();
    void callHandler(const QJSValue& handler, const QJSValueList& args);
    void fail(const QJSValue& exception);
    void report(const QJSValue& exception, const QStringList& trace) const;
    QJSValue errorObject(int number, const QString& description);

    // Before the engine, which deletes the controls it still holds as it goes.
    int controlCount_ = 0;
    QJSEngine engine_;
    QStringList args_;
    QString path_;
    QJSValue messages_;
    QJSValue helpers_;
    QJSValue pendingException_;
    std::deque<int> answers_;
    int runningHandlers_ = 0;
    bool exitRequested_ = false;
    int exitCode_ = 0;
    bool failed_ = false;
    QJSValue failure_;
    std::optional<std::chrono::milliseconds> timeLimit_;
    std::atomic<bool> timedOut_ = false; // set from the watchdog's thread
};

} // namespace kardovia::script
