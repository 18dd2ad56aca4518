#include "script/ScriptControl.h"

#include "script/ScriptHost.h"
#include "script/ScriptValues.h"

#include <kardovia/TypeDescription.h>

namespace kardovia::script {

namespace {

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

const MemberInfo* methodWithId(DispId id)
{
    for (const MemberInfo& member : kardoInterface().members) {
        if (member.dispid == id && member.kind == MemberKind::Method) {
            return &member;
        }
    }
    return nullptr;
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

ScriptControl::ScriptControl(ScriptHost& host)
    : host_(host), kardo_(static_cast<Site&>(*this)), dispatch_(std::make_shared<KardoDispatch>(kardo_))
{
    (void)dispatch_->advise(std::make_shared<EventSink>(host_, *this));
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

QString ScriptControl::shape(const QString& name)
{
    const std::optional<DispId> id = dispatch_->idOfName(toU16(name));
    if (!id) {
        return QStringLiteral("missing");
    }
    for (const MemberInfo& member : kardoInterface().members) {
        if (member.dispid == *id &&
            (member.kind == MemberKind::Method || (member.kind == MemberKind::PropertyGet && !member.params.empty()))) {
            return QStringLiteral("call");
        }
    }
    return QStringLiteral("value");
}

QJSValue ScriptControl::call(const QString& name, const QString& kind, const QJSValue& args)
{
    const std::optional<DispId> id = resolve(name);
    return id ? invokeId(*id, kind, args) : QJSValue();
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
    const InvokeResult result = dispatch_->invoke(dispid, *invokeKind, values);
    if (!result.ok()) {
        host_.throwFailure(result);
        return {};
    }
    // A method without a result answers with what it wrote back into its argument: MoveTo(40)
    // is the position it moved to.
    if (*invokeKind == InvokeKind::Method) {
        if (const MemberInfo* member = methodWithId(dispid)) {
            for (std::size_t i = 0; i < member->params.size() && i < values.size(); ++i) {
                if (member->params[i].writtenBack) {
                    return toScript(values[i]);
                }
            }
        }
    }
    return toScript(result.value);
}

QJSValue ScriptControl::dispidOf(const QString& name)
{
    const std::optional<DispId> id = resolve(name);
    return id ? QJSValue(*id) : QJSValue();
}

void ScriptControl::propertyChanged(std::u16string_view name)
{
    host_.raiseEvent(*this, QStringLiteral("PropertyChanged"), {QJSValue(toQString(name))});
}

MessageResult ScriptControl::messageBox(std::u16string_view text, MessageStyle style, std::u16string_view title)
{
    return host_.messageBox(text, style, title);
}

} // namespace kardovia::script
