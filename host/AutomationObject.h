#pragma once

#include <kardovia/CoreExport.h>
#include <kardovia/Error.h>
#include <kardovia/Variant.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kardovia {

using DispId = std::int32_t;

enum class InvokeKind { Get, Put, Method };

// What a call by id gives back: a value, or the error that ended it. Errors travel as values
// so that nothing is thrown across an automation boundary.
struct KARDOVIA_CORE_EXPORT InvokeResult {
    Variant value;
    int errorNumber = 0;
    std::u16string errorDescription;

    [[nodiscard]] bool ok() const noexcept { return errorNumber == 0; }
    [[nodiscard]] static InvokeResult success(Variant value) { return {std::move(value), 0, {}}; }
    [[nodiscard]] static InvokeResult failure(int number, std::u16string description)
    {
        return {Variant(), number, std::move(description)};
    }
    [[nodiscard]] static InvokeResult failure(ErrorNumber number) { return failure(Error(number)); }
    [[nodiscard]] static InvokeResult failure(const Error& error)
    {
        return failure(error.number(), error.description());
    }
};

// An object reached by member name, the way late-binding hosts reach one: names become ids,
// ids are invoked as a property get, a property put or a method. For a put, the new value
// is the last argument. Arguments the member takes by reference may be written back.
class KARDOVIA_CORE_EXPORT AutomationObject {
  public:
    virtual ~AutomationObject() = default;
    [[nodiscard]] virtual std::optional<DispId> idOfName(std::u16string_view name) const noexcept = 0;
    virtual InvokeResult invoke(DispId id, InvokeKind kind, std::span<Variant> args) noexcept = 0;
};

// A put of one value by name, resolved at the moment of the call: 438 for a name the object
// lacks, and the object's own error for a value it refuses.
KARDOVIA_CORE_EXPORT InvokeResult putByName(AutomationObject& object, std::u16string_view name, Variant value) noexcept;

// An object given where a value is expected stands for its default member (id 0): replaces
// `value` by what that member's get returns, raising its error. Other values stay as they are.
KARDOVIA_CORE_EXPORT void resolveDefaultMember(Variant& value);

// The exception being handled as a result: an Error keeps its number, anything else becomes
// the generic application error. Called only inside a catch block.
[[nodiscard]] KARDOVIA_CORE_EXPORT InvokeResult failureOfCurrentException() noexcept;

} // namespace kardovia
