/*
 * Converts values in both directions between the script engine and dispatch. Toward dispatch,
 * primitives map to their Variant kinds, and an object becomes either a control's own dispatch
 * object or a JsObject that wraps it. On the way back a JsObject is unwrapped to the object it
 * holds.
 */
#include "script/ScriptValues.h"

#include <kardovia/KardoDispatch.h>

#include "script/JsObject.h"
#include "script/ScriptControl.h"
#include "script/ScriptHost.h"

#include <QJSEngine>

#include <cmath>
#include <limits>

namespace kardovia::script {

Variant numberVariant(double number)
{
    // The range is tested before the cast, which is undefined for a double that does not fit. 3.0
    // becomes the Long 3, while 2.5 and 2147483648.0 stay Doubles; NaN fails the first comparison
    // and infinity the range.
    if (std::trunc(number) == number && number >= std::numeric_limits<std::int32_t>::min() &&
        number <= std::numeric_limits<std::int32_t>::max()) {
        return Variant(static_cast<std::int32_t>(number));
    }
    return Variant(number);
}

Variant toVariant(ScriptHost& host, const QJSValue& value)
{
    if (value.isUndefined()) {
        return {};
    }
    if (value.isNull()) {
        return Variant::null();
    }
    if (value.isBool()) {
        return Variant(value.toBool());
    }
    if (value.isNumber()) {
        return numberVariant(value.toNumber());
    }
    if (value.isString()) {
        return Variant(toU16(value.toString()));
    }
    // Asked before the wrapping below, which would otherwise hide a control behind a JsObject.
    if (ScriptControl* control = host.controlOf(value)) {
        return Variant(std::shared_ptr<AutomationObject>(control->dispatch()));
    }
    return Variant(std::shared_ptr<AutomationObject>(std::make_shared<JsObject>(host, value)));
}

QJSValue toScript(const Variant& value)
{
    switch (value.type()) {
    case Variant::Type::Empty: return QJSValue(QJSValue::UndefinedValue);
    case Variant::Type::Null: return QJSValue(QJSValue::NullValue);
    case Variant::Type::Integer: return QJSValue(int(value.get<Integer>()));
    case Variant::Type::Long: return QJSValue(int(value.get<std::int32_t>()));
    case Variant::Type::Double: return QJSValue(value.get<double>());
    case Variant::Type::Boolean: return QJSValue(value.get<bool>());
    case Variant::Type::Text: return QJSValue(toQString(value.text()));
    case Variant::Type::Object: break;
    }
    // The pointer cast yields null for an empty pointer as well as for another class, so both end
    // as a script null.
    if (const auto* object = dynamic_cast<const JsObject*>(value.get<std::shared_ptr<AutomationObject>>().get())) {
        return object->value();
    }
    return QJSValue(QJSValue::NullValue);
}

} // namespace kardovia::script
