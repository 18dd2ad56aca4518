#pragma once

/// \file
/// The two properties a control saves with its host's form, and how they are read and written.

#include <kardovia/CoreExport.h>
#include <kardovia/Kardo.h>
#include <kardovia/PropertyBag.h>

namespace kardovia {

/// The name the position is saved under; its default is 1.
inline constexpr std::u16string_view kPersistedPosition = u"CurrentPosition";
/// The name the caption is saved under; its default is DefaultCaption.
inline constexpr std::u16string_view kPersistedCaption = u"Caption";

/// A control newly placed on a form at design time: position 1, its caption kept.
KARDOVIA_CORE_EXPORT void initNew(Kardo& control);
/// A control loaded with its form: both values read with their defaults and assigned directly
/// (Kardo::restoreProperties()): unclamped, with no notification and no ChangePosition.
/// The position is coerced to an Integer as automation coerces arguments (2.5 is 2, "3" is 3),
/// the caption to text by toText().
/// \throws Error, with the control unchanged: 13 a value without the needed form, 6 a position
///         beyond 16 bits, 94 a Null value; and whatever the bag raises.
KARDOVIA_CORE_EXPORT void loadProperties(Kardo& control, PropertyBag& bag);
/// Both values written with their defaults, so a default value is not stored.
KARDOVIA_CORE_EXPORT void saveProperties(const Kardo& control, PropertyBag& bag);

} // namespace kardovia
