#pragma once

#include <kardovia/CoreExport.h>
#include <kardovia/Variant.h>

#include <array>
#include <concepts>
#include <span>
#include <string>

namespace kardovia {

class GridTarget;

// The control's dual automation interface, published as _Kardo; its members stand in the
// published order, and the dispatch table refers to them one by one.
class KARDOVIA_CORE_EXPORT KardoInterface {
  public:
    virtual ~KardoInterface() = default;

    [[nodiscard]] virtual Integer CurrentPosition() const = 0;
    virtual void setCurrentPosition(Integer New_CurrentPosition) = 0;
    [[nodiscard]] virtual Integer Count() const = 0;
    [[nodiscard]] virtual Integer CountFields() const = 0;
    [[nodiscard]] virtual Variant Fields(Integer Index) const = 0;
    [[nodiscard]] virtual std::u16string Caption() const = 0;
    virtual void setCaption(const std::u16string& New_Caption) = 0;
    virtual void NewDB(const Integer& nField) = 0;
    virtual void OpenDB(const std::u16string& Path) = 0;
    virtual void SaveDB(const std::u16string& Path, const bool& Msg) = 0;
    virtual void AddEntries(std::span<const Variant> aFields) = 0;
    virtual void EditEntries(std::span<const Variant> aFields) = 0;
    virtual void DeleteEntries() = 0;
    virtual void MoveFirst() = 0;
    virtual void MoveLast() = 0;
    virtual void MoveNext() = 0;
    virtual void MovePrev() = 0;
    virtual void MoveTo(Integer& Numer) = 0;
    virtual void OperationWithFlexGrid(GridTarget* Dest) = 0;

    // The values one after another, as a script writes them: k.AddEntries(u"a", 2, true).
    template <class... Values>
    requires(std::constructible_from<Variant, const Values&>&&...) void AddEntries(const Values&... values)
    {
        const std::array<Variant, sizeof...(Values)> list{Variant(values)...};
        AddEntries(std::span<const Variant>(list));
    }

    template <class... Values>
    requires(std::constructible_from<Variant, const Values&>&&...) void EditEntries(const Values&... values)
    {
        const std::array<Variant, sizeof...(Values)> list{Variant(values)...};
        EditEntries(std::span<const Variant>(list));
    }
};

} // namespace kardovia
