// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include "ground/Variant.h"

#include <memory>
#include <string>

namespace kardovia {

// Argument coercions as automation makes them when a value reaches a parameter of another
// type. Null is "Invalid use of Null" (94); a value with no such form is a type mismatch (13);
// a number outside the Integer range is an overflow (6).

// Doubles and numeric texts are rounded half to even: 2.5 is 2, 3.5 is 4. True is -1.
[[nodiscard]] Integer coerceToInteger(const Variant& value);
// Any non-zero number is True; a text is "True", "False" (any case) or a number.
[[nodiscard]] bool coerceToBoolean(const Variant& value);
[[nodiscard]] std::u16string coerceToText(const Variant& value);
// The object held, or nullptr for "no object": a null object, Empty or Null. Anything else is 13.
[[nodiscard]] std::shared_ptr<AutomationObject> coerceToObject(const Variant& value);

} // namespace kardovia
