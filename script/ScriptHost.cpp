/*
 * Runs one script from start to exit code and serves the calls it makes into the host. `run`
 * replaces the weak collections, then calls the bootstrap, whose returned helpers the other
 * methods need for handlers, assignments and unwrapping proxies, and only then evaluates the
 * script. Scripts hold controls as tokens, which are checked and turned back into ScriptControl
 * objects on each use. Exit, a failing event handler and the time limit all work alike: they set a
 * flag and interrupt the engine, and `run` reads the flags once evaluation has returned.
 */
#include "script/ScriptHost.h"

#include "script/ArgumentText.h"
#include "script/Bootstrap.h"
#include "script/ScriptControl.h"
#include "script/ScriptValues.h"
#include "script/Watchdog.h"
#include "script/WeakCollections.h"

#include <kardovia/Persistence.h>
#include <kardovia/TypeDescription.h>

#include <QCoreApplication>
#include <QJSValueIterator>

#include <cstdio>

namespace kardovia::script {

namespace {

// Both built-in sources are evaluated under this name, and `report` skips stack frames whose file
// ends with it, so changing it in one place only would make errors point at host lines.
const QString kBootstrapName = QStringLiteral("kardovia-bootstrap.js");

QJSValue wordsArray(QJSEngine& engine, const std::vector<std::u16string_view>& words)
{
    QJSValue array = engine.newArray(static_cast<uint>(words.size()));
    for (std::size_t i = 0; i < words.size(); ++i) {
        array.setProperty(static_cast<quint32>(i), toQString(words[i]));
    }
    return array;
}

// Describes one member as a plain object for `typeinfo`. A member without parameters still gets an
// empty `params` array, so a script can loop over it without a test.
QJSValue memberObject(QJSEngine& engine, const MemberInfo& member)
{
    QJSValue object = engine.newObject();
    object.setProperty(QStringLiteral("name"), toQString(member.name));
    object.setProperty(QStringLiteral("kind"), toQString(kindWord(member.kind)));
    object.setProperty(QStringLiteral("dispid"), member.dispid);
    object.setProperty(QStringLiteral("helpContext"), member.helpContext);
    QJSValue params = engine.newArray(static_cast<uint>(member.params.size()));
    for (std::size_t i = 0; i < member.params.size(); ++i) {
        const ParamInfo& param = member.params[i];
        QJSValue p = engine.newObject();
        p.setProperty(QStringLiteral("name"), toQString(param.name));
        p.setProperty(QStringLiteral("type"), toQString(typeWord(param.type)));
        p.setProperty(QStringLiteral("byRef"), param.byRef);
        params.setProperty(static_cast<quint32>(i), p);
    }
    object.setProperty(QStringLiteral("params"), params);
    object.setProperty(QStringLiteral("result"), toQString(typeWord(member.result)));
    object.setProperty(QStringLiteral("flags"), wordsArray(engine, flagWords(member.flags)));
    return object;
}

// A line as the bytes it stands for: an argument's bytes that are not UTF-8 come out as given.
void writeLine(std::FILE* stream, const QString& line)
{
    const QByteArray bytes = argumentBytes(line);
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fputc('\n', stream);
    // Flushed after each line, so that lines sent to stdout and stderr keep their order even when
    // both go to the same place and stdout is buffered.
    std::fflush(stream);
}

} // namespace

// The message list exists from the start, before `run`, because `messageBox` appends to it without
// checking.
ScriptHost::ScriptHost(QStringList args) : args_(std::move(args))
{
    messages_ = engine_.newArray();
}

ScriptHost::~ScriptHost()
{
    // Controls the engine has let go of wait for their deletion; those still held go with the
    // engine.
    deleteDroppedControls();
}

// Returns the script's own code after `exit`, `kTimedOut` when the time limit struck, 1 for an
// error in the setup, a handler or the script, and 0 otherwise.
int ScriptHost::run(const QString& path, const QString& source)
{
    path_ = path;
    // The engine's own weak collections are replaced before anything else runs.
    const QJSValue weakCollections = engine_.evaluate(weakCollectionsSource(), kBootstrapName);
    const QJSValue replaced = weakCollections.call({engine_.globalObject()});
    if (replaced.isError()) {
        report(replaced, {});
        return 1;
    }
    QJSValue bootstrap = engine_.evaluate(bootstrapSource(), kBootstrapName);
    QJSValue args = engine_.newArray(static_cast<uint>(args_.size()));
    for (qsizetype i = 0; i < args_.size(); ++i) {
        args.setProperty(static_cast<quint32>(i), args_[i]);
    }
    // The host is about to be wrapped for the script. Without this, the engine would take
    // ownership of an object that has no parent and could delete the host when it collects the
    // wrapper.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    // The bootstrap's return value is kept for the whole run, as events, assignments and proxy
    // lookups call functions on it by name. The last argument tells the script's side whether to
    // pass a method's arguments one by one or gathered into an array with their count.
    helpers_ =
        bootstrap.call({engine_.newQObject(this), args, engine_.globalObject(), ScriptControl::kCallGathersArguments});
    if (helpers_.isError()) {
        report(helpers_, {});
        return 1;
    }

    QStringList trace;
    std::optional<Watchdog> watchdog;
    if (timeLimit_) {
        // The flag first: whatever the interruption makes fail afterwards is not the script's error.
        watchdog.emplace(*timeLimit_, [this] {
            timedOut_ = true;
            engine_.setInterrupted(true);
        });
    }
    const QJSValue result = engine_.evaluate(source, path, 1, &trace);
    // The watchdog is destroyed before the outcome is read, so that its callback belongs to the
    // evaluation alone and not to the reporting below.
    watchdog.reset();
    // The order of these tests matters. Exit, a handler's failure and the time limit all interrupt
    // the engine, so the evaluation itself may look failed; each flag has to be seen before the
    // trace, or the interruption would be reported as the script's error. An exit the script asked
    // for comes before the rest.
    if (exitRequested_) {
        return exitCode_;
    }
    if (failed_) {
        report(failure_, {});
        return 1;
    }
    if (timedOut_) {
        const double seconds = std::chrono::duration<double>(*timeLimit_).count();
        writeLine(stderr, QStringLiteral("kardovia-script: ") + path_ + QStringLiteral(": stopped after ") +
                              QString::number(seconds) + QStringLiteral(" s, the time --timeout allows"));
        return kTimedOut;
    }
    // The script's last value may well be an Error it caught; only a thrown one ends it badly.
    if (!trace.isEmpty()) {
        report(result, trace);
        return 1;
    }
    return 0;
}

// Writes one line to stderr with the path, the line if one is found, the exception's text and its
// number. The line is looked for in the trace first, then in the error's stack, then in its
// `lineNumber`; each later source is used only if the earlier ones gave nothing.
void ScriptHost::report(const QJSValue& exception, const QStringList& trace) const
{
    // Trace lines read function:line:column:file, an error's stack lines function@file:line;
    // the innermost frame of the script itself names the line, since errors the host raises
    // are made inside its own bootstrap.
    QString lineText;
    for (const QString& frame : trace) {
        if (!frame.section(u':', 3).endsWith(kBootstrapName)) {
            lineText = frame.section(u':', 1, 1);
            break;
        }
    }
    if (lineText.isEmpty() && exception.isError()) {
        const QStringList stack =
            exception.property(QStringLiteral("stack")).toString().split(u'\n', Qt::SkipEmptyParts);
        for (const QString& frame : stack) {
            const QString place = frame.section(u'@', 1);
            if (!place.isEmpty() && !place.section(u':', 0, -2).endsWith(kBootstrapName)) {
                lineText = place.section(u':', -1);
                break;
            }
        }
    }
    const QJSValue line = exception.property(QStringLiteral("lineNumber"));
    if (lineText.isEmpty() && exception.isError() && line.isNumber()) {
        lineText = QString::number(line.toInt());
    }
    const QString where = path_ + (lineText.isEmpty() ? QString() : u':' + lineText) + QStringLiteral(": ");
    QString text = exception.toString();
    const QJSValue number = exception.property(QStringLiteral("number"));
    // Errors made by `errorObject` carry a number, as may objects the script throws itself; with
    // number 5 the text ends in " (5)". Primitive values have none and are printed as they are.
    if (exception.isObject() && number.isNumber()) {
        text += QStringLiteral(" (") + QString::number(number.toInt()) + u')';
    }
    writeLine(stderr, QStringLiteral("kardovia-script: ") + where + text);
}

// Shows nothing: the box is recorded in `messages_` and answered at once, from the front of the
// queue that `answer` fills. With the queue empty, a yes/no question that defaults to No gets No
// and any other style gets Ok.
MessageResult ScriptHost::messageBox(std::u16string_view text, MessageStyle style, std::u16string_view title)
{
    QJSValue message = engine_.newObject();
    message.setProperty(QStringLiteral("text"), toQString(text));
    message.setProperty(QStringLiteral("style"), static_cast<int>(style));
    message.setProperty(QStringLiteral("title"), toQString(title));
    messages_.property(QStringLiteral("push")).callWithInstance(messages_, {message});
    if (!answers_.empty()) {
        const int answer = answers_.front();
        answers_.pop_front();
        return static_cast<MessageResult>(answer); // whatever the script answers, as a box could
    }
    return style == MessageStyle::QuestionYesNoDefaultNo ? MessageResult::No : MessageResult::Ok;
}

// Asks the script's side for the control's handlers and calls them in order. Does nothing while
// the host is stopping.
void ScriptHost::raiseEvent(ScriptControl& control, const QString& event, const QJSValueList& args)
{
    if (stopping()) {
        return;
    }
    const QJSValue token = engine_.newQObject(&control); // the token the script's proxy holds
    const QJSValue handlers = helpers_.property(QStringLiteral("handlersOf")).call({token, event});
    const int count = handlers.property(QStringLiteral("length")).toInt();
    // A handler may exit or fail, so stopping is tested again before each one and the remaining
    // handlers are then skipped.
    for (int i = 0; i < count && !stopping(); ++i) {
        callHandler(handlers.property(static_cast<quint32>(i)), args);
    }
}

void ScriptHost::callHandler(const QJSValue& handler, const QJSValueList& args)
{
    // A handler that moves the cursor raises the event again inside itself. The engine's own
    // limit on nested calls may strike while it looks up the member being called, and it
    // then loses its error for one about the member; the limit here strikes first, wherever
    // the script happens to be.
    if (runningHandlers_ == kMostNestedHandlers) {
        // Ends the whole script, as a handler's own exception does, rather than only dropping this
        // event.
        fail(helpers_.property(QStringLiteral("stackExhausted")).call());
        return;
    }
    ++runningHandlers_;
    QJSValue values = engine_.newArray(static_cast<uint>(args.size()));
    for (qsizetype i = 0; i < args.size(); ++i) {
        values.setProperty(static_cast<quint32>(i), args[i]);
    }
    // The helper answers undefined when the handler went well, and otherwise an object whose
    // `thrown` is what it threw. The wrapping lets a handler throw any value: `throw 5` arrives as
    // `thrown` equal to 5. An outcome that is itself an error comes from the helper call and is
    // passed on as it is.
    const QJSValue outcome = helpers_.property(QStringLiteral("callHandler")).call({handler, values});
    --runningHandlers_;
    // Stopping is tested first: after an exit or an interruption the outcome may be an error which
    // the interruption caused, and recording it would add a failure that the handler did not have.
    if (stopping() || outcome.isUndefined()) {
        return;
    }
    fail(outcome.isError() ? outcome : outcome.property(QStringLiteral("thrown")));
}

// Records the exception instead of throwing it, since the event was raised from inside the
// control's code and not directly by the script. The interruption makes the running script unwind,
// and `run` then reports what is stored here.
void ScriptHost::fail(const QJSValue& exception)
{
    failed_ = true;
    failure_ = exception;
    engine_.setInterrupted(true);
}

// Assigns through the script's side, so that an exception from a setter comes back as a value.
// Undefined means the assignment went through; anything else is the exception, which JsObject
// keeps in the host and also turns into a dispatch failure.
QJSValue ScriptHost::assign(const QJSValue& object, const QString& name, const QJSValue& value)
{
    const QJSValue outcome = helpers_.property(QStringLiteral("assign")).call({object, name, value});
    if (outcome.isUndefined()) {
        return outcome;
    }
    return outcome.isError() ? outcome : outcome.property(QStringLiteral("thrown"));
}

bool ScriptHost::isExtensible(const QJSValue& object)
{
    return helpers_.property(QStringLiteral("isExtensible")).call({object}).toBool();
}

// Throws a dispatch failure into the script. If a script exception caused it, such as one from a
// setter during a put, that same value is thrown again, so the script catches the object it threw
// and not a copy built from number and text.
void ScriptHost::throwFailure(const InvokeResult& failure)
{
    if (!pendingException_.isUndefined()) {
        const QJSValue exception = pendingException_;
        // Cleared before throwing, or the next unrelated failure would throw this old exception
        // again.
        pendingException_ = QJSValue();
        engine_.throwError(exception);
        return;
    }
    throwError(failure.errorNumber, toQString(failure.errorDescription));
}

void ScriptHost::throwError(int number, const QString& description)
{
    engine_.throwError(errorObject(number, description));
}

// The description is set as a property besides being the error's message, because JsObject reads
// `number` and `description` when such an error passes back through dispatch.
QJSValue ScriptHost::errorObject(int number, const QString& description)
{
    QJSValue error = engine_.newErrorObject(QJSValue::GenericError, description);
    error.setProperty(QStringLiteral("number"), number);
    error.setProperty(QStringLiteral("description"), description);
    return error;
}

QJSValue ScriptHost::error(int number)
{
    return errorObject(number, toQString(standardDescription(number)));
}

// Turns a control's proxy into what stands behind it, by way of the script's side; values that are
// not objects come back unchanged.
QJSValue ScriptHost::nativeOf(const QJSValue& value)
{
    if (!value.isObject()) {
        return value;
    }
    const QJSValue outcome = helpers_.property(QStringLiteral("toNative")).call({value});
    // Tests for the property rather than its value, so that a thrown undefined counts too. The
    // undefined returned then is no usable value: callers have to look at the engine's error state
    // before going on, as `put` and `call` in ScriptControl do.
    if (outcome.hasOwnProperty(QStringLiteral("thrown"))) {
        engine_.throwError(outcome.property(QStringLiteral("thrown")));
        return {};
    }
    return outcome.property(QStringLiteral("value"));
}

// Gives null for anything that is not a wrapped ScriptControl, and for a control that belongs to
// another host. `save`, `invoke` and `dispid` answer null with an "object required" error.
ScriptControl* ScriptHost::controlOf(const QJSValue& token) const
{
    auto* control = qobject_cast<ScriptControl*>(token.toQObject());
    return control != nullptr && &control->host() == this ? control : nullptr;
}

// The engine hands the controls it collects to the event loop for deletion, and a script runs
// none. Deletions are delivered on their own, since no loop runs that could take them; the
// second call clears the queue of what was delivered, which only a call for every event does.
void ScriptHost::deleteDroppedControls()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
}

// Frees collected controls first, so that a script which makes and drops many in a loop does not
// pile them up until the host ends. The result belongs to the engine but has no script value yet,
// so the caller must wrap it at once, as `create` and `load` do.
ScriptControl& ScriptHost::newControl()
{
    deleteDroppedControls();
    auto* control = new ScriptControl(*this);
    QJSEngine::setObjectOwnership(control, QJSEngine::JavaScriptOwnership);
    return *control;
}

QJSValue ScriptHost::create()
{
    ScriptControl& control = newControl();
    QJSValue token = engine_.newQObject(&control);
    initNew(control.kardo());
    return token;
}

// Builds a control from the properties of a script object, named as they are there. A value that
// is not an object gives an empty bag, and the control is then loaded from that.
QJSValue ScriptHost::load(const QJSValue& bag)
{
    MemoryPropertyBag values;
    if (bag.isObject()) {
        QJSValueIterator it(bag);
        while (it.hasNext()) {
            it.next();
            values.set(toU16(it.name()), toVariant(*this, it.value()));
        }
    }
    // Made only after the whole bag has been read, so that no half-made control exists while the
    // script's values are being converted.
    ScriptControl& control = newControl();
    // The engine holds the control before anything can fail, and frees it if it is refused.
    QJSValue token = engine_.newQObject(&control);
    try {
        loadProperties(control.kardo(), values);
    } catch (const Error& error) {
        // The script never saw this control, so nothing in the engine refers to it.
        delete &control;
        throwFailure(InvokeResult::failure(error));
        return {};
    }
    return token;
}

// The reverse of `load`: the control writes its properties into a bag, and each becomes a property
// of a new object, which `load` can take again.
QJSValue ScriptHost::save(const QJSValue& control)
{
    ScriptControl* target = controlOf(control);
    if (target == nullptr) {
        throwFailure(InvokeResult::failure(Error(ErrorNumber::ObjectRequired)));
        return {};
    }
    MemoryPropertyBag bag;
    saveProperties(target->kardo(), bag);
    QJSValue object = engine_.newObject();
    for (const auto& [name, value] : bag.values()) {
        object.setProperty(toQString(name), toScript(value));
    }
    return object;
}

// Calls a member by a dispatch id and kind that the script names itself, where proxies use the ids
// they learned from `memberOf`.
QJSValue ScriptHost::invoke(const QJSValue& control, int dispid, const QString& kind, const QJSValue& args)
{
    ScriptControl* target = controlOf(control);
    if (target == nullptr) {
        throwFailure(InvokeResult::failure(Error(ErrorNumber::ObjectRequired)));
        return {};
    }
    return target->invokeId(dispid, kind, args);
}

QJSValue ScriptHost::dispid(const QJSValue& control, const QString& name)
{
    ScriptControl* target = controlOf(control);
    if (target == nullptr) {
        throwFailure(InvokeResult::failure(Error(ErrorNumber::ObjectRequired)));
        return {};
    }
    return target->dispidOf(name);
}

// Copies the type description into plain script objects. They are built anew on each call, so a
// script that changes its copy affects no later one.
QJSValue ScriptHost::typeinfo()
{
    const TypeDescription& description = kardoTypeDescription();
    QJSValue library = engine_.newObject();
    library.setProperty(QStringLiteral("name"), toQString(description.library.name));
    // The version is text, not a number: as a number, 1.10 would be the same as 1.1.
    library.setProperty(QStringLiteral("version"), QString::number(description.library.versionMajor) + u'.' +
                                                       QString::number(description.library.versionMinor));
    library.setProperty(QStringLiteral("lcid"), static_cast<int>(description.library.lcid));
    library.setProperty(QStringLiteral("description"), toQString(description.library.description));
    library.setProperty(QStringLiteral("helpFile"), toQString(description.library.helpFile));
    library.setProperty(QStringLiteral("helpContext"), description.library.helpContext);
    library.setProperty(QStringLiteral("flags"), wordsArray(engine_, flagWords(description.library.flags)));

    QJSValue classes = engine_.newArray(static_cast<uint>(description.classes.size()));
    for (std::size_t i = 0; i < description.classes.size(); ++i) {
        const ClassInfo& info = description.classes[i];
        QJSValue object = engine_.newObject();
        object.setProperty(QStringLiteral("name"), toQString(info.name));
        object.setProperty(QStringLiteral("progid"), toQString(info.progid));
        object.setProperty(QStringLiteral("flags"), wordsArray(engine_, flagWords(info.flags)));
        object.setProperty(QStringLiteral("interfaces"), wordsArray(engine_, info.interfaces));
        classes.setProperty(static_cast<quint32>(i), object);
    }

    QJSValue interfaces = engine_.newArray(static_cast<uint>(description.interfaces.size()));
    for (std::size_t i = 0; i < description.interfaces.size(); ++i) {
        const InterfaceInfo& info = description.interfaces[i];
        QJSValue object = engine_.newObject();
        object.setProperty(QStringLiteral("name"), toQString(info.name));
        object.setProperty(QStringLiteral("flags"), wordsArray(engine_, flagWords(info.flags)));
        QJSValue members = engine_.newArray(static_cast<uint>(info.members.size()));
        for (std::size_t m = 0; m < info.members.size(); ++m) {
            members.setProperty(static_cast<quint32>(m), memberObject(engine_, info.members[m]));
        }
        object.setProperty(QStringLiteral("members"), members);
        interfaces.setProperty(static_cast<quint32>(i), object);
    }

    QJSValue result = engine_.newObject();
    result.setProperty(QStringLiteral("library"), library);
    result.setProperty(QStringLiteral("classes"), classes);
    result.setProperty(QStringLiteral("interfaces"), interfaces);
    return result;
}

// Adds to the queue that `messageBox` takes from, behind any answers still waiting there. A value
// without a length counts as an empty list and adds nothing.
void ScriptHost::answer(const QJSValue& answers)
{
    const int count = answers.property(QStringLiteral("length")).toInt();
    for (int i = 0; i < count; ++i) {
        answers_.push_back(answers.property(static_cast<quint32>(i)).toInt());
    }
}

void ScriptHost::print(const QString& line)
{
    writeLine(stdout, line);
}

// Returns to the caller like any other method; the interruption then stops the script, and `run`
// returns the code once evaluation has unwound. Calling it again before that replaces the code.
void ScriptHost::exit(int code)
{
    exitRequested_ = true;
    exitCode_ = code;
    engine_.setInterrupted(true);
}

} // namespace kardovia::script
