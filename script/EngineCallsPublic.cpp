// get, put and call through Qt Qml's public API: the engine converts the dispatch id and each
// value to a QJSValue. A member called from a script takes a fixed number of arguments, so a
// method's come gathered into one array, with their count, which the script's side makes.
#include "script/MemberCall.h"
#include "script/ScriptControl.h"
#include "script/ScriptHost.h"
#include "script/ScriptValues.h"

#include <QVarLengthArray>

namespace kardovia::script {

namespace {

// The texts of one call's arguments, which their Variants borrow until it returns.
using Texts = QVarLengthArray<QString, Arguments::kInPlace>;

// A script's value as dispatch takes it. A text is borrowed from the script's string, kept in
// `texts`; only an object goes the long way, through the script's side, which knows a
// control's proxy.
Variant variantOf(ScriptHost& host, const QJSValue& value, Texts& texts)
{
    if (value.isString()) {
        texts.append(value.toString());
        const QString& text = texts.back();
        return Variant::borrowedText(
            {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())});
    }
    return toVariant(host, value.isObject() ? host.nativeOf(value) : value);
}

} // namespace

const bool ScriptControl::kCallGathersArguments = true;

QJSValue ScriptControl::get(int id)
{
    return invokeWith(id, InvokeKind::Get, {});
}

void ScriptControl::put(int id, const QJSValue& value)
{
    Texts texts;
    Variant values[1] = {variantOf(host_, value, texts)};
    if (host_.engine().hasError()) {
        return; // reading the value raised an exception, which goes on to the script
    }
    (void)invokeWith(id, InvokeKind::Put, values);
}

QJSValue ScriptControl::call(int id, int count, const QJSValue& gathered)
{
    Arguments arguments(count > 0 ? static_cast<std::size_t>(count) : 0);
    const std::span<Variant> values = arguments.span();
    Texts texts;
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = variantOf(host_, gathered.property(static_cast<quint32>(i)), texts);
        if (host_.engine().hasError()) {
            return {}; // reading the value raised an exception, which goes on to the script
        }
    }
    return invokeWith(id, InvokeKind::Method, values);
}

QJSValue ScriptControl::invokeWith(DispId id, InvokeKind kind, std::span<Variant> values)
{
    const InvokeResult result = dispatch_->invoke(id, kind, values);
    if (!result.ok()) {
        host_.throwFailure(result);
        return {};
    }
    return toScript(answerOf(id, kind, result, values));
}

} // namespace kardovia::script
