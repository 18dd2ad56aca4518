#pragma once

/// \file
/// kardovia::PropertyBag, the host form's store of saved properties, and one kept in memory.

#include <kardovia/CoreExport.h>
#include <kardovia/Variant.h>

#include <map>
#include <string>
#include <string_view>

namespace kardovia {

/// The host form's store of persisted properties.
class KARDOVIA_CORE_EXPORT PropertyBag {
  public:
    virtual ~PropertyBag() = default;
    /// The stored value, or defaultValue when the name is not stored.
    [[nodiscard]] virtual Variant readProperty(std::u16string_view name, const Variant& defaultValue) = 0;
    /// Stores value; a value equal to its default is not stored (and any stored one is removed).
    virtual void writeProperty(std::u16string_view name, const Variant& value, const Variant& defaultValue) = 0;
};

/// A PropertyBag that keeps the values in memory, by name; names are matched exactly.
class KARDOVIA_CORE_EXPORT MemoryPropertyBag : public PropertyBag {
  public:
    [[nodiscard]] Variant readProperty(std::u16string_view name, const Variant& defaultValue) override;
    void writeProperty(std::u16string_view name, const Variant& value, const Variant& defaultValue) override;

    /// Every stored value by name.
    [[nodiscard]] const std::map<std::u16string, Variant, std::less<>>& values() const noexcept { return values_; }
    /// Stores `value` under `name` as a form's saved data would hold it, default or not.
    void set(std::u16string name, Variant value) { values_[std::move(name)] = std::move(value); }

  private:
    std::map<std::u16string, Variant, std::less<>> values_;
};

} // namespace kardovia
