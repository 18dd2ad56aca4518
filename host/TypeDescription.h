#pragma once

/// \file
/// What the component publishes about itself: its library, class, interfaces and members.

#include <kardovia/AutomationObject.h>
#include <kardovia/CoreExport.h>

#include <string_view>
#include <vector>

namespace kardovia {

/// How a member is reached.
enum class MemberKind {
    PropertyGet, ///< a property's get
    PropertyPut, ///< a property's put
    Method       ///< a method, or an event of an event interface
};

/// The type of a parameter or a result.
enum class ValueType {
    None,    ///< no value: the result of a put or a method without one
    Integer, ///< a 16-bit Integer
    Boolean, ///< a Boolean
    Text,    ///< a text
    Variant, ///< any value
    Object   ///< an object, reached by member name
};

/// Attribute flags of the library, its classes, interfaces and members.
namespace TypeFlag {
inline constexpr unsigned Dual = 1U << 0;          ///< an interface reached both by id and directly
inline constexpr unsigned Hidden = 1U << 1;        ///< not shown to a user browsing the library
inline constexpr unsigned NonExtensible = 1U << 2; ///< an interface that has no members beyond those described
inline constexpr unsigned Source = 1U << 3;        ///< an event interface: the object calls it
inline constexpr unsigned Control = 1U << 4;       ///< a control: it lives on a host's form
inline constexpr unsigned NonBrowsable = 1U << 5;  ///< a member a property editor does not show
inline constexpr unsigned VarArg = 1U << 6;        ///< a member whose last parameter takes any number of values
} // namespace TypeFlag

/// The published ids of _Kardo's members (a property's get and put share one) and __Kardo's event.
namespace KardoDispId {
inline constexpr DispId Caption = 0;                ///< the default member
inline constexpr DispId CurrentPosition = 1;        ///< KardoInterface::CurrentPosition()
inline constexpr DispId Count = 2;                  ///< KardoInterface::Count()
inline constexpr DispId CountFields = 3;            ///< KardoInterface::CountFields()
inline constexpr DispId Fields = 4;                 ///< KardoInterface::Fields()
inline constexpr DispId NewDB = 5;                  ///< KardoInterface::NewDB()
inline constexpr DispId OpenDB = 6;                 ///< KardoInterface::OpenDB()
inline constexpr DispId SaveDB = 7;                 ///< KardoInterface::SaveDB()
inline constexpr DispId AddEntries = 8;             ///< KardoInterface::AddEntries()
inline constexpr DispId EditEntries = 9;            ///< KardoInterface::EditEntries()
inline constexpr DispId DeleteEntries = 10;         ///< KardoInterface::DeleteEntries()
inline constexpr DispId MoveFirst = 11;             ///< KardoInterface::MoveFirst()
inline constexpr DispId MoveLast = 12;              ///< KardoInterface::MoveLast()
inline constexpr DispId MoveNext = 13;              ///< KardoInterface::MoveNext()
inline constexpr DispId MovePrev = 14;              ///< KardoInterface::MovePrev()
inline constexpr DispId MoveTo = 15;                ///< KardoInterface::MoveTo()
inline constexpr DispId OperationWithFlexGrid = 16; ///< KardoInterface::OperationWithFlexGrid()
inline constexpr DispId ChangePosition = 1;         ///< the event, in __Kardo
} // namespace KardoDispId

/// One parameter of a member.
struct KARDOVIA_CORE_EXPORT ParamInfo {
    std::u16string_view name;            ///< its published name: "Index", "Numer", "aFields"
    ValueType type = ValueType::Variant; ///< the type an argument is coerced to
    bool byRef = false;                  ///< passed by reference
    bool varArg = false;                 ///< the variable-length list; always the last parameter
    bool writtenBack = false;            ///< a by-reference argument the member assigns
};

/// One member of an interface: a property's get or put, a method, or an event.
struct KARDOVIA_CORE_EXPORT MemberInfo {
    std::u16string_view name;             ///< its published name
    MemberKind kind = MemberKind::Method; ///< how it is reached
    DispId dispid = 0;                    ///< its id, shared by a property's get and put
    std::vector<ParamInfo> params;        ///< its parameters, in order; a put's new value is the last
    ValueType result = ValueType::None;   ///< the type of what it returns
    int helpContext = 0;                  ///< its topic in the library's help file
    unsigned flags = 0;                   ///< TypeFlag values
};

/// One interface: _Kardo or __Kardo.
struct KARDOVIA_CORE_EXPORT InterfaceInfo {
    std::u16string_view name;        ///< its published name
    std::u16string_view guid;        ///< its identifier, in braces
    unsigned flags = 0;              ///< TypeFlag values
    std::vector<MemberInfo> members; ///< in interface order; a property's get and put are two members
};

/// One class of the library: Kardo.
struct KARDOVIA_CORE_EXPORT ClassInfo {
    std::u16string_view name;      ///< its published name
    std::u16string_view progid;    ///< the name hosts create it by: "Kardovia.Kardo"
    std::u16string_view guid;      ///< its identifier, in braces
    std::u16string_view threading; ///< its threading model: "apartment", each control on the thread that made it
    unsigned flags = 0;            ///< TypeFlag values
    std::vector<std::u16string_view> interfaces; ///< the default interface first, then the event interface
};

/// The library as a whole.
struct KARDOVIA_CORE_EXPORT LibraryInfo {
    std::u16string_view name;        ///< its published name: "Kardovia"
    std::u16string_view guid;        ///< its identifier, in braces
    int versionMajor = 0;            ///< the published version's major part
    int versionMinor = 0;            ///< the published version's minor part
    unsigned lcid = 0;               ///< the locale of its texts: 0x409
    std::u16string_view description; ///< what it is, in a sentence
    std::u16string_view helpFile;    ///< the name of its help file
    int helpContext = 0;             ///< the library's topic in the help file
    unsigned flags = 0;              ///< TypeFlag values
};

/// Everything the component publishes: the library, its classes and its interfaces.
struct KARDOVIA_CORE_EXPORT TypeDescription {
    LibraryInfo library;                   ///< the library
    std::vector<ClassInfo> classes;        ///< its classes
    std::vector<InterfaceInfo> interfaces; ///< its interfaces, _Kardo first

    /// The interface of that name; nullptr when there is none.
    [[nodiscard]] const InterfaceInfo* interfaceNamed(std::u16string_view name) const noexcept;
};

/// What the component publishes about itself.
[[nodiscard]] KARDOVIA_CORE_EXPORT const TypeDescription& kardoTypeDescription();
/// _Kardo, the control's interface, from kardoTypeDescription().
[[nodiscard]] KARDOVIA_CORE_EXPORT const InterfaceInfo& kardoInterface(); // _Kardo
/// __Kardo, the control's event interface, from kardoTypeDescription().
[[nodiscard]] KARDOVIA_CORE_EXPORT const InterfaceInfo& kardoEvents(); // __Kardo

/// The word a member's kind is shown with: "get", "put" or "method".
[[nodiscard]] KARDOVIA_CORE_EXPORT std::u16string_view kindWord(MemberKind kind) noexcept;
/// The word a type is shown with: "none", "integer", "boolean", "text", "variant" or "object".
[[nodiscard]] KARDOVIA_CORE_EXPORT std::u16string_view typeWord(ValueType type) noexcept;
/// Flags as lower-case words in a fixed order: "control", "dual", "source", "hidden",
/// "nonextensible", "nonbrowsable", "vararg".
[[nodiscard]] KARDOVIA_CORE_EXPORT std::vector<std::u16string_view> flagWords(unsigned flags);

} // namespace kardovia
