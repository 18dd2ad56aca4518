#pragma once

#include <kardovia/AutomationObject.h>
#include <kardovia/CoreExport.h>

#include <string_view>
#include <vector>

namespace kardovia {

enum class MemberKind { PropertyGet, PropertyPut, Method };
enum class ValueType { None, Integer, Boolean, Text, Variant, Object };

// Attribute flags of the library, its classes, interfaces and members.
namespace TypeFlag {
inline constexpr unsigned Dual = 1U << 0;
inline constexpr unsigned Hidden = 1U << 1;
inline constexpr unsigned NonExtensible = 1U << 2;
inline constexpr unsigned Source = 1U << 3;
inline constexpr unsigned Control = 1U << 4;
inline constexpr unsigned NonBrowsable = 1U << 5;
inline constexpr unsigned VarArg = 1U << 6;
} // namespace TypeFlag

// The published ids of _Kardo's members (a property's get and put share one) and __Kardo's event.
namespace KardoDispId {
inline constexpr DispId Caption = 0;
inline constexpr DispId CurrentPosition = 1;
inline constexpr DispId Count = 2;
inline constexpr DispId CountFields = 3;
inline constexpr DispId Fields = 4;
inline constexpr DispId NewDB = 5;
inline constexpr DispId OpenDB = 6;
inline constexpr DispId SaveDB = 7;
inline constexpr DispId AddEntries = 8;
inline constexpr DispId EditEntries = 9;
inline constexpr DispId DeleteEntries = 10;
inline constexpr DispId MoveFirst = 11;
inline constexpr DispId MoveLast = 12;
inline constexpr DispId MoveNext = 13;
inline constexpr DispId MovePrev = 14;
inline constexpr DispId MoveTo = 15;
inline constexpr DispId OperationWithFlexGrid = 16;
inline constexpr DispId ChangePosition = 1; // in __Kardo
} // namespace KardoDispId

struct KARDOVIA_CORE_EXPORT ParamInfo {
    std::u16string_view name;
    ValueType type = ValueType::Variant;
    bool byRef = false;
    bool varArg = false;      // the variable-length list; always the last parameter
    bool writtenBack = false; // a by-reference argument the member assigns
};

struct KARDOVIA_CORE_EXPORT MemberInfo {
    std::u16string_view name;
    MemberKind kind = MemberKind::Method;
    DispId dispid = 0;
    std::vector<ParamInfo> params;
    ValueType result = ValueType::None;
    int helpContext = 0;
    unsigned flags = 0;
};

struct KARDOVIA_CORE_EXPORT InterfaceInfo {
    std::u16string_view name;
    std::u16string_view guid;
    unsigned flags = 0;
    std::vector<MemberInfo> members; // in interface order; a property's get and put are two members
};

struct KARDOVIA_CORE_EXPORT ClassInfo {
    std::u16string_view name;
    std::u16string_view progid;
    std::u16string_view guid;
    std::u16string_view threading;
    unsigned flags = 0;
    std::vector<std::u16string_view> interfaces; // the default interface first, then the event interface
};

struct KARDOVIA_CORE_EXPORT LibraryInfo {
    std::u16string_view name;
    std::u16string_view guid;
    int versionMajor = 0;
    int versionMinor = 0;
    unsigned lcid = 0;
    std::u16string_view description;
    std::u16string_view helpFile;
    int helpContext = 0;
    unsigned flags = 0;
};

struct KARDOVIA_CORE_EXPORT TypeDescription {
    LibraryInfo library;
    std::vector<ClassInfo> classes;
    std::vector<InterfaceInfo> interfaces;

    // The interface of that name; nullptr when there is none.
    [[nodiscard]] const InterfaceInfo* interfaceNamed(std::u16string_view name) const noexcept;
};

// What the component publishes about itself.
[[nodiscard]] KARDOVIA_CORE_EXPORT const TypeDescription& kardoTypeDescription();
[[nodiscard]] KARDOVIA_CORE_EXPORT const InterfaceInfo& kardoInterface(); // _Kardo
[[nodiscard]] KARDOVIA_CORE_EXPORT const InterfaceInfo& kardoEvents();    // __Kardo

// The words a description is shown with: "get", "put", "method"; "integer", "text", ...;
// flags as lower-case words in a fixed order.
[[nodiscard]] KARDOVIA_CORE_EXPORT std::u16string_view kindWord(MemberKind kind) noexcept;
[[nodiscard]] KARDOVIA_CORE_EXPORT std::u16string_view typeWord(ValueType type) noexcept;
[[nodiscard]] KARDOVIA_CORE_EXPORT std::vector<std::u16string_view> flagWords(unsigned flags);

} // namespace kardovia
