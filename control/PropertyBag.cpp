/*
 * Saved properties sit in a map by name, and writeProperty leaves out values equal to their
 * default, so a reader must pass the same default as the writer.
 */
#include "control/PropertyBag.h"

namespace kardovia {

Variant MemoryPropertyBag::readProperty(std::u16string_view name, const Variant& defaultValue)
{
    const auto found = values_.find(name);
    return found == values_.end() ? defaultValue : found->second;
}

void MemoryPropertyBag::writeProperty(std::u16string_view name, const Variant& value, const Variant& defaultValue)
{
    // Writing the default over a stored value erases the entry, so a stale value cannot come back.
    if (value == defaultValue) {
        if (const auto found = values_.find(name); found != values_.end()) {
            values_.erase(found);
        }
        return;
    }
    values_[std::u16string(name)] = value;
}

} // namespace kardovia
