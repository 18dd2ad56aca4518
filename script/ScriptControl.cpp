#include "script/ScriptControl.h"

#include "script/ScriptHost.h"
#include "script/ScriptValues.h"

#include <kardovia/TypeDescription.h>

#include <private/qjsvalue_p.h>
#include <private/qv4engine_p.h>
#include <private/qv4string_p.h>

#include <array>
#include <memory>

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

// Per dispatch id, the argument a method writes back and answers with, or -1.
class WrittenBack {
  public:
    WrittenBack()
    {
        for (const MemberInfo& member : kardoInterface().members) {
            if (member.kind != MemberKind::Method) {
                continue;
            }
            for (std::size_t i = 0; i < member.params.size(); ++i) {
                if (member.params[i].writtenBack) {
                    set(member.dispid, static_cast<int>(i));
                    break;
                }
            }
        }
    }

    [[nodiscard]] int of(DispId id) const noexcept
    {
        return id >= 0 && static_cast<std::size_t>(id) < argument_.size() ? argument_[static_cast<std::size_t>(id)]
                                                                          : -1;
    }

  private:
    void set(DispId id, int argument)
    {
        if (id >= 0 && static_cast<std::size_t>(id) < argument_.size()) {
            argument_[static_cast<std::size_t>(id)] = argument;
        }
    }

    std::array<int, 64> argument_ = [] {
        std::array<int, 64> none{};
        none.fill(-1);
        return none;
    }();
};

int writtenBackArgument(DispId id)
{
    static const WrittenBack table;
    return table.of(id);
}

// The characters of a script's string where the engine keeps them. A string the script joined
// from parts is made one piece first, once, as the engine does whenever it reads one.
std::u16string_view charactersOf(const QV4::String& string)
{
    const QV4::Heap::String* heap = string.d();
    if (heap->subtype >= QV4::Heap::String::StringType_Complex) {
        heap->simplifyString();
    }
    const QStringPrivate& text = heap->text();
    return {text.data(), static_cast<std::size_t>(text.size)};
}

// A script's value as dispatch takes it, read from the engine's own representation; only an
// object goes the long way, through the script's side, which knows a control's proxy. A text
// is borrowed from the script's string: the call's arguments keep their strings alive until
// it returns, and nothing keeps the Variant longer.
Variant variantOf(ScriptHost& host, const QV4::Value& value)
{
    if (value.isUndefined()) {
        return {};
    }
    if (value.isNull()) {
        return Variant::null();
    }
    if (value.isBoolean()) {
        return Variant(value.booleanValue());
    }
    if (value.isInteger()) {
        return Variant(static_cast<std::int32_t>(value.integerValue()));
    }
    if (value.isNumber()) {
        return numberVariant(value.asDouble());
    }
    if (const QV4::String* text = value.stringValue()) {
        return Variant::borrowedText(charactersOf(*text));
    }
    return toVariant(host, host.nativeOf(QJSValuePrivate::fromReturnedValue(value.asReturnedValue())));
}

QV4::ReturnedValue engineValue(QV4::ExecutionEngine* engine, const Variant& value)
{
    switch (value.type()) {
    case Variant::Type::Empty: return QV4::Encode::undefined();
    case Variant::Type::Null: return QV4::Encode::null();
    case Variant::Type::Integer: return QV4::Encode(int(value.get<Integer>()));
    case Variant::Type::Long: return QV4::Encode(int(value.get<std::int32_t>()));
    case Variant::Type::Double: return QV4::Encode(value.get<double>());
    case Variant::Type::Boolean: return QV4::Encode(value.get<bool>());
    case Variant::Type::Text: return engine->newString(toQString(value.text()))->asReturnedValue();
    case Variant::Type::Object: break;
    }
    return QJSValuePrivate::convertToReturnedValue(engine, toScript(value));
}

// The arguments of one call: on the stack for as many as members usually take, made only as
// many as the script gave.
class Arguments {
  public:
    explicit Arguments(std::size_t count) : count_(count)
    {
        if (count > kInPlace) {
            spilled_.resize(count);
            data_ = spilled_.data();
        } else {
            data_ = reinterpret_cast<Variant*>(inPlace_);
            std::uninitialized_value_construct_n(data_, count);
        }
    }
    ~Arguments()
    {
        if (count_ <= kInPlace) {
            std::destroy_n(data_, count_);
        }
    }
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;

    [[nodiscard]] std::span<Variant> span() const noexcept { return {data_, count_}; }

  private:
    static constexpr std::size_t kInPlace = 12;
    std::size_t count_;
    Variant* data_ = nullptr;
    alignas(Variant) std::byte inPlace_[kInPlace * sizeof(Variant)];
    std::vector<Variant> spilled_;
};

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

void ScriptControl::get(QQmlV4Function* args)
{
    invokeFrom(args, InvokeKind::Get);
}

void ScriptControl::put(QQmlV4Function* args)
{
    invokeFrom(args, InvokeKind::Put);
}

void ScriptControl::call(QQmlV4Function* args)
{
    invokeFrom(args, InvokeKind::Method);
}

// The dispatch id comes first, then the member's own arguments.
void ScriptControl::invokeFrom(QQmlV4Function* args, InvokeKind kind)
{
    const int given = args->length();
    const DispId id = given > 0 ? QV4::Value::fromReturnedValue((*args)[0]).toInt32() : -1;
    Arguments arguments(given > 1 ? static_cast<std::size_t>(given - 1) : 0);
    const std::span<Variant> values = arguments.span();
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = variantOf(host_, QV4::Value::fromReturnedValue((*args)[static_cast<int>(i) + 1]));
        if (args->v4engine()->hasException) {
            return; // reading the value raised an exception, which goes on to the script
        }
    }
    const InvokeResult result = dispatch_->invoke(id, kind, values);
    if (!result.ok()) {
        host_.throwFailure(result);
        return;
    }
    if (kind == InvokeKind::Method) {
        const int writtenBack = writtenBackArgument(id);
        if (writtenBack >= 0 && static_cast<std::size_t>(writtenBack) < values.size()) {
            args->setReturnValue(engineValue(args->v4engine(), values[static_cast<std::size_t>(writtenBack)]));
            return;
        }
    }
    args->setReturnValue(engineValue(args->v4engine(), result.value));
}

void ScriptControl::listen(const QString& event, bool listening)
{
    if (event == u"propertychanged") {
        hearsPropertyChanges_ = listening;
    } else if (event == u"changeposition") {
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
    const InvokeResult result = dispatch_->invoke(dispid, *invokeKind, values);
    if (!result.ok()) {
        host_.throwFailure(result);
        return {};
    }
    // A method without a result answers with what it wrote back into its argument: MoveTo(40)
    // is the position it moved to.
    if (*invokeKind == InvokeKind::Method) {
        const int writtenBack = writtenBackArgument(dispid);
        if (writtenBack >= 0 && static_cast<std::size_t>(writtenBack) < values.size()) {
            return toScript(values[static_cast<std::size_t>(writtenBack)]);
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
