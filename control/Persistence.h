#pragma once

#include <kardovia/CoreExport.h>
#include <kardovia/Kardo.h>
#include <kardovia/PropertyBag.h>

namespace kardovia {

// The two properties saved with the host's form.
inline constexpr std::u16string_view kPersistedPosition = u"CurrentPosition";
inline constexpr std::u16string_view kPersistedCaption = u"Caption";

// A control newly placed on a form at design time.
KARDOVIA_CORE_EXPORT void initNew(Kardo& control);
// A control loaded with its form: both values read with their defaults and assigned directly.
KARDOVIA_CORE_EXPORT void loadProperties(Kardo& control, PropertyBag& bag);
// Both values written with their defaults, so a default value is not stored.
KARDOVIA_CORE_EXPORT void saveProperties(const Kardo& control, PropertyBag& bag);

} // namespace kardovia
