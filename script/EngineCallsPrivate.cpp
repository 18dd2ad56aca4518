// get, put and call through the engine's private API: a member takes the engine's own view of
// the call (QQmlV4Function), reads the script's values as they are, as many as it gave, and
// answers in the engine's own representation. Nothing is made per call on the way. Built with
// -DKARDOVIA_SCRIPT_ENGINE_PRIVATE=ON, where Qt Qml's private headers are installed; they
// change with every Qt release.
#include "script/MemberCall.h"
#include "script/ScriptControl.h"
#include "script/ScriptHost.h"
#include "script/ScriptValues.h"

#include <private/qjsvalue_p.h>
#include <private/qv4engine_p.h>
#include <private/qv4string_p.h>

namespace kardovia::script {

namespace {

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

} // namespace

const bool ScriptControl::kCallGathersArguments = false;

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
    args->setReturnValue(engineValue(args->v4engine(), answerOf(id, kind, result, values)));
}

} // namespace kardovia::script
