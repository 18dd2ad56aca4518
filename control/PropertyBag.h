#pragma once

#include <kardovia/CoreExport.h>
#include <kardovia/Variant.h>

#include <map>
#include <string>
#include <string_view>

namespace kardovia {

// The host form's store of persisted properties.
class KARDOVIA_CORE_EXPORT PropertyBag {
  public:
    virtual ~PropertyBag() = default;
    // The stored value, or defaultValue when the name is not stored.
    [[nodiscard]] virtual Variant readProperty(std::u16string_view name, const Variant& defaultValue) = 0;
    // Stores value; a value equal to its default is not stored (and any stored one is removed).
    virtual void writeProperty(std::u16string_view name, const Variant& value, const Variant& defaultValue) = 0;
};

class KARDOVIA_CORE_EXPORT MemoryPropertyBag : public PropertyBag {
  public:
    [[nodiscard]] Variant readProperty(std::u16string_view name, const Variant& defaultValue) override;
    void writeProperty(std::u16string_view name, const Variant& value, const Variant& defaultValue) override;

    [[nodiscard]] const std::map<std::u16string, Variant, std::less<>>& values() const noexcept { return values_; }
    void set(std::u16string name, Variant value) { values_[std::move(name)] = std::move(value); }

  private:
    std::map<std::u16string, Variant, std::less<>> values_;
};

} // namespace kardovia
