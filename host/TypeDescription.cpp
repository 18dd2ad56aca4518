/*
 * Builds the description of the library, its control class and its two interfaces by hand, and
 * keeps it in one static object. kardoInterface() and kardoEvents() pick an interface by position,
 * so describe() must return _Kardo first and __Kardo second. KardoDispatch takes ids, kinds and
 * parameter lists from here, so an edit to the member table changes which calls it accepts. The
 * remaining functions put kinds, types and flags into words.
 */
#include "host/TypeDescription.h"

#include <utility>

namespace kardovia {

namespace {

using enum MemberKind;
using T = ValueType;
namespace Id = KardoDispId;

ParamInfo byValue(std::u16string_view name, ValueType type)
{
    return {name, type, false, false, false};
}

// Differs from byValue() in the first of the three flags. KardoDispatch does not consult that
// flag: the write-back for MoveTo is done by its handler, so marking a parameter here does not
// make it return anything.
ParamInfo byReference(std::u16string_view name, ValueType type)
{
    return {name, type, true, false, false};
}

TypeDescription describe()
{
    constexpr unsigned hiddenDual = TypeFlag::Dual | TypeFlag::Hidden | TypeFlag::NonExtensible;
    constexpr unsigned hiddenSource = TypeFlag::Source | TypeFlag::Hidden | TypeFlag::NonExtensible;
    // Written out because the two helpers leave the last two flags false. AddEntries and
    // EditEntries share this parameter; their open argument count comes from the parameter's
    // varArg, which arityFits() reads, and not from the member's TypeFlag::VarArg.
    const ParamInfo fieldList{u"aFields", T::Variant, false, true, false};
    const ParamInfo numer{u"Numer", T::Integer, true, false, true};

    // Names must be spelled exactly as in kBindings, and the get and put of one property share an
    // id and stand next to each other, as SlotTable expects. The number before the flags is no
    // key: the four members from MoveFirst to MovePrev all have 140.
    InterfaceInfo kardo{
        u"_Kardo",
        u"{03520390-109E-45FE-A121-B5FC72E77D27}",
        hiddenDual,
        {
            {u"CurrentPosition", PropertyGet, Id::CurrentPosition, {}, T::Integer, 40, TypeFlag::NonBrowsable},
            {u"CurrentPosition",
             PropertyPut,
             Id::CurrentPosition,
             {byValue(u"New_CurrentPosition", T::Integer)},
             T::None,
             40,
             TypeFlag::NonBrowsable},
            {u"Count", PropertyGet, Id::Count, {}, T::Integer, 30, 0},
            {u"CountFields", PropertyGet, Id::CountFields, {}, T::Integer, 90, 0},
            {u"Fields", PropertyGet, Id::Fields, {byValue(u"Index", T::Integer)}, T::Variant, 50, 0},
            {u"Caption", PropertyGet, Id::Caption, {}, T::Text, 80, 0},
            {u"Caption", PropertyPut, Id::Caption, {byValue(u"New_Caption", T::Text)}, T::None, 80, 0},
            {u"NewDB", Method, Id::NewDB, {byReference(u"nField", T::Integer)}, T::None, 180, 0},
            {u"OpenDB", Method, Id::OpenDB, {byReference(u"Path", T::Text)}, T::None, 160, 0},
            {u"SaveDB",
             Method,
             Id::SaveDB,
             {byReference(u"Path", T::Text), byReference(u"Msg", T::Boolean)},
             T::None,
             170,
             0},
            {u"AddEntries", Method, Id::AddEntries, {fieldList}, T::None, 100, TypeFlag::VarArg},
            {u"EditEntries", Method, Id::EditEntries, {fieldList}, T::None, 120, TypeFlag::VarArg},
            {u"DeleteEntries", Method, Id::DeleteEntries, {}, T::None, 130, 0},
            {u"MoveFirst", Method, Id::MoveFirst, {}, T::None, 140, 0},
            {u"MoveLast", Method, Id::MoveLast, {}, T::None, 140, 0},
            {u"MoveNext", Method, Id::MoveNext, {}, T::None, 140, 0},
            {u"MovePrev", Method, Id::MovePrev, {}, T::None, 140, 0},
            {u"MoveTo", Method, Id::MoveTo, {numer}, T::None, 150, 0},
            {u"OperationWithFlexGrid",
             Method,
             Id::OperationWithFlexGrid,
             {byReference(u"Dest", T::Object)},
             T::None,
             110,
             0},
        }};
    // Describes what sinks receive, not what the control accepts: SlotTable reads only _Kardo, so
    // this member gets no slot there.
    InterfaceInfo events{u"__Kardo",
                         u"{621098AE-AD7C-4AA5-AD58-88445D4D66DD}",
                         hiddenSource,
                         {
                             {u"ChangePosition", Method, Id::ChangePosition, {}, T::None, 70, 0},
                         }};
    // Names its interfaces instead of holding them; interfaceNamed() leads from such a name to the
    // InterfaceInfo. The names are read here, before the return statement moves both interfaces
    // away.
    ClassInfo control{u"Kardo",     u"Kardovia.Kardo", u"{42A836BD-FCBE-4A19-BB11-D7917ED81E1D}",
                      u"apartment", TypeFlag::Control, {kardo.name, events.name}};
    LibraryInfo library{u"Kardovia",
                        u"{039284AF-6555-4481-923D-9DFD9F15C46F}",
                        1,
                        0,
                        0x409,
                        u"База данных, с сохранением в текстовом файле",
                        u"KARDO.HLP",
                        10,
                        TypeFlag::Control};
    return {library, {std::move(control)}, {std::move(kardo), std::move(events)}};
}

} // namespace

// The match is exact, letter case included, unlike the member lookup in KardoDispatch. The pointer
// refers into this description and is valid only as long as its interfaces stay in place; an
// unknown name gives null.
const InterfaceInfo* TypeDescription::interfaceNamed(std::u16string_view name) const noexcept
{
    for (const InterfaceInfo& info : interfaces) {
        if (info.name == name) {
            return &info;
        }
    }
    return nullptr;
}

const TypeDescription& kardoTypeDescription()
{
    // Made on the first call and constant from then on. SlotTable keeps pointers to the members
    // inside, so the object must not be rebuilt or altered.
    static const TypeDescription description = describe();
    return description;
}

const InterfaceInfo& kardoInterface()
{
    return kardoTypeDescription().interfaces[0];
}

const InterfaceInfo& kardoEvents()
{
    return kardoTypeDescription().interfaces[1];
}

std::u16string_view kindWord(MemberKind kind) noexcept
{
    switch (kind) {
    case PropertyGet: return u"get";
    case PropertyPut: return u"put";
    // Leaves the switch for the final return, so a value outside the enumerators also yields a
    // word.
    case Method: break;
    }
    return u"method";
}

std::u16string_view typeWord(ValueType type) noexcept
{
    switch (type) {
    case T::None: return u"none";
    case T::Integer: return u"integer";
    case T::Boolean: return u"boolean";
    case T::Text: return u"text";
    case T::Variant: return u"variant";
    case T::Object: break;
    }
    return u"object";
}

// Words come in the order of the table, whatever the values of the bits: the flags of _Kardo give
// dual, hidden, nonextensible. Bits without an entry are passed over, and 0 gives an empty list.
// The views refer to string literals, so they stay valid after the vector is gone.
std::vector<std::u16string_view> flagWords(unsigned flags)
{
    static constexpr std::pair<unsigned, std::u16string_view> kWords[] = {
        {TypeFlag::Control, u"control"},
        {TypeFlag::Dual, u"dual"},
        {TypeFlag::Source, u"source"},
        {TypeFlag::Hidden, u"hidden"},
        {TypeFlag::NonExtensible, u"nonextensible"},
        {TypeFlag::NonBrowsable, u"nonbrowsable"},
        {TypeFlag::VarArg, u"vararg"},
    };
    std::vector<std::u16string_view> words;
    for (const auto& [flag, word] : kWords) {
        if ((flags & flag) != 0) {
            words.push_back(word);
        }
    }
    return words;
}

} // namespace kardovia
