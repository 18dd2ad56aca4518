#pragma once

#include "script/ScriptText.h"

#include <kardovia/Variant.h>

#include <QJSValue>
#include <QString>

#include <string>

namespace kardovia::script {

class ScriptHost;

// Values between the script and dispatch. A JavaScript number is a Long when it is whole and
// fits, a Double otherwise; a control's token becomes the control's dispatch object, any
// other object is wrapped so that member puts reach its properties.
[[nodiscard]] Variant toVariant(ScriptHost& host, const QJSValue& value);
[[nodiscard]] Variant numberVariant(double number);
// An object made from a script's own object gives that object back; any other is null.
[[nodiscard]] QJSValue toScript(const Variant& value);

} // namespace kardovia::script
