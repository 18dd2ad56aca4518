#pragma once

/// \file
/// kardovia::AutomationObject, an object reached by member name and id, and what a call on it
/// gives back.

#include <kardovia/CoreExport.h>
#include <kardovia/Error.h>
#include <kardovia/Variant.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kardovia {

/// A member's id, as the type description publishes it (KardoDispId for the control's).
using DispId = std::int32_t;

/// How a member is invoked.
enum class InvokeKind {
    Get,   ///< a property get
    Put,   ///< a property put: the new value is the last argument
    Method ///< a method call
};

/// What a call by id gives back: a value, or the error that ended it. Errors travel as values
/// so that nothing is thrown across an automation boundary.
struct KARDOVIA_CORE_EXPORT InvokeResult {
    /// What a get or a method returned; Empty for a put, a method without a result, or a failure.
    Variant value;
    /// 0 for success, otherwise the error's number (see ErrorNumber).
    int errorNumber = 0;
    /// The error's description; empty for success.
    std::u16string errorDescription;

    /// Whether the call succeeded.
    [[nodiscard]] bool ok() const noexcept { return errorNumber == 0; }
    /// A success giving back `value`.
    [[nodiscard]] static InvokeResult success(Variant value) { return {std::move(value), 0, {}}; }
    /// A failure with that number and description.
    [[nodiscard]] static InvokeResult failure(int number, std::u16string description)
    {
        return {Variant(), number, std::move(description)};
    }
    /// A failure with that number and its standard description.
    [[nodiscard]] static InvokeResult failure(ErrorNumber number) { return failure(Error(number)); }
    /// A failure carrying the number and the description of `error`.
    [[nodiscard]] static InvokeResult failure(const Error& error)
    {
        return failure(error.number(), error.description());
    }
};

/// An object reached by member name, the way late-binding hosts reach one: names become ids,
/// ids are invoked as a property get, a property put or a method. For a put, the new value
/// is the last argument. Arguments the member takes by reference may be written back.
class KARDOVIA_CORE_EXPORT AutomationObject {
  public:
    virtual ~AutomationObject() = default;
    /// The id of the member `name`, or none when the object lacks it.
    [[nodiscard]] virtual std::optional<DispId> idOfName(std::u16string_view name) const noexcept = 0;
    /// Invokes member `id` as `kind` with `args`, in order (a put's value last). Never throws:
    /// a failure is the result, 438 (ErrorNumber::MemberNotFound) for an id or kind the object
    /// lacks.
    virtual InvokeResult invoke(DispId id, InvokeKind kind, std::span<Variant> args) noexcept = 0;
};

/// A put of one value by name, resolved at the moment of the call: 438 for a name the object
/// lacks, and the object's own error for a value it refuses.
KARDOVIA_CORE_EXPORT InvokeResult putByName(AutomationObject& object, std::u16string_view name, Variant value) noexcept;

/// An object given where a value is expected stands for its default member (id 0): replaces
/// `value` by what that member's get returns, raising its error. Other values stay as they are,
/// and so does a null object.
/// \throws Error with the number and the description of the default member's failure.
KARDOVIA_CORE_EXPORT void resolveDefaultMember(Variant& value);

/// The exception being handled as a result: an Error keeps its number and description,
/// std::bad_alloc becomes 7 (ErrorNumber::OutOfMemory), and anything else the generic
/// application error 1004. Called only inside a catch block.
[[nodiscard]] KARDOVIA_CORE_EXPORT InvokeResult failureOfCurrentException() noexcept;

} // namespace kardovia
