/*
 * Connects one control to the script in both directions. Inwards, a name becomes a dispatch id,
 * script values become Variants, and the dispatch object makes the call; a failure becomes a
 * script exception through the host. Outwards, position events arrive through an advised sink and
 * property changes through the site, and both end in the host's `raiseEvent`. Neither reaches the
 * script until `listen` has switched it on.
 */
#include "script/ScriptControl.h"

#include "script/MemberCall.h"
#include "script/ScriptHost.h"
#include "script/ScriptValues.h"

#include <kardovia/TypeDescription.h>

#include <memory>

namespace kardovia::script {

namespace {

// Matches exact lower-case words only; `invokeId` turns an empty result into a script error before
// anything is dispatched.
std::optional<InvokeKind> kindNamed(const QString& kind)
{
    if (kind == u"get") {
        return InvokeKind::Get;
    }
    if (kind == u"put") {
        return InvokeKind::Put;
    }
    if (kind == u"method") {
        return InvokeKind::Method;
    }
    return std::nullopt;
}

// The one sink on __Kardo: ChangePosition goes to the handlers the script connected.
class EventSink : public AutomationObject {
  public:
    EventSink(ScriptHost& host, ScriptControl& control) : host_(host), control_(control) {}

    [[nodiscard]] std::optional<DispId> idOfName(std::u16string_view name) const noexcept override
    {
        return name == u"ChangePosition" ? std::optional<DispId>(KardoDispId::ChangePosition) : std::nullopt;
    }

    InvokeResult invoke(DispId id, InvokeKind kind, std::span<Variant>) noexcept override
    {
        if (id != KardoDispId::ChangePosition || kind != InvokeKind::Method) {
            return InvokeResult::failure(Error(ErrorNumber::MemberNotFound));
        }
        host_.raiseEvent(control_, QStringLiteral("ChangePosition"), {});
        return InvokeResult::success({});
    }

  private:
    ScriptHost& host_;
    ScriptControl& control_;
};

} // namespace

// `dispatch_` is built from `kardo_`, so `kardo_` must stay declared before it in the class. The
// cast to the private base Site is possible only inside this class.
ScriptControl::ScriptControl(ScriptHost& host)
    : host_(host), kardo_(static_cast<Site&>(*this)), dispatch_(std::make_shared<KardoDispatch>(kardo_))
{
    ++host_.controlCount_;
}

ScriptControl::~ScriptControl()
{
    --host_.controlCount_;
}

std::optional<DispId> ScriptControl::resolve(const QString& name)
{
    const std::optional<DispId> id = dispatch_->idOfName(toU16(name));
    if (!id) {
        host_.throwFailure(InvokeResult::failure(Error(ErrorNumber::MemberNotFound)));
    }
    return id;
}

// Unlike `resolve`, a missing name throws nothing here. With id 5, a plain property gives 10 and a
// method gives 11. The search runs on past entries that don't match, since a property's get and
// put may be separate entries under one id.
int ScriptControl::memberOf(const QString& name) const
{
    const std::optional<DispId> id = dispatch_->idOfName(toU16(name));
    if (!id) {
        return -1;
    }
    for (const MemberInfo& member : kardoInterface().members) {
        if (member.dispid == *id &&
            (member.kind == MemberKind::Method || (member.kind == MemberKind::PropertyGet && !member.params.empty()))) {
            return *id * 2 + 1;
        }
    }
    return *id * 2;
}

void ScriptControl::listen(const QString& event, bool listening)
{
    if (event == u"propertychanged") {
        hearsPropertyChanges_ = listening;
    } else if (event == u"changeposition") {
        // The stored cookie doubles as the "already advised" mark, so a repeated request neither
        // adds a second sink, which would raise each event twice, nor unadvises one that is gone.
        if (listening && !changePositionSink_) {
            changePositionSink_ = dispatch_->advise(std::make_shared<EventSink>(host_, *this));
        } else if (!listening && changePositionSink_) {
            dispatch_->unadvise(*changePositionSink_);
            changePositionSink_.reset();
        }
    }
}

QJSValue ScriptControl::invokeId(int dispid, const QString& kind, const QJSValue& args)
{
    const std::optional<InvokeKind> invokeKind = kindNamed(kind);
    if (!invokeKind) {
        host_.throwError(int(ErrorNumber::InvalidProcedureCall), QStringLiteral("Invalid procedure call or argument"));
        return {};
    }
    std::vector<Variant> values;
    const int count = args.property(QStringLiteral("length")).toInt();
    values.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        values.push_back(toVariant(host_, args.property(static_cast<quint32>(i))));
    }
    // Dispatch works on `values` in place, so what a method writes back is there for `answerOf` to
    // read afterwards.
    const InvokeResult result = dispatch_->invoke(dispid, *invokeKind, values);
    if (!result.ok()) {
        host_.throwFailure(result);
        return {};
    }
    return toScript(answerOf(dispid, *invokeKind, result, values));
}

// When the name is unknown, `resolve` has already thrown into the engine, and the undefined
// returned here only ends the call.
QJSValue ScriptControl::dispidOf(const QString& name)
{
    const std::optional<DispId> id = resolve(name);
    return id ? QJSValue(*id) : QJSValue();
}

void ScriptControl::propertyChanged(std::u16string_view name)
{
    if (!hearsPropertyChanges_) {
        return;
    }
    host_.raiseEvent(*this, QStringLiteral("PropertyChanged"), {QJSValue(toQString(name))});
}

MessageResult ScriptControl::messageBox(std::u16string_view text, MessageStyle style, std::u16string_view title)
{
    return host_.messageBox(text, style, title);
}

} // namespace kardovia::script
