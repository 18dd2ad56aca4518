#pragma once

/// \file
/// kardovia::KardoDispatch, a Kardo control reached by member name and id.

#include <kardovia/AutomationObject.h>
#include <kardovia/CoreExport.h>
#include <kardovia/Kardo.h>

#include <memory>

namespace kardovia {

/// A Kardo control as an automation object: _Kardo's members by name (in any case) and by
/// id, arguments coerced to the parameter types, the by-reference Numer of MoveTo written
/// back, and __Kardo's connection point. Every call lands in the same member of the control
/// that the C++ interface reaches.
///
/// Arguments are coerced as automation coerces them: "3" is 3, 2.5 is 2 (half to even), True
/// is -1, a text is "True", "False" or a number for a Boolean; an object where a value is
/// expected stands for its default member (resolveDefaultMember()). A value without the form
/// is 13, a number outside 16 bits 6, Null 94.
class KARDOVIA_CORE_EXPORT KardoDispatch : public AutomationObject {
  public:
    /// Reaches `control`, which must outlive the dispatch object.
    explicit KardoDispatch(Kardo& control) noexcept : control_(control) {}

    /// The id of _Kardo's member `name`, the Latin letters matched in any case; none for a
    /// name _Kardo lacks.
    [[nodiscard]] std::optional<DispId> idOfName(std::u16string_view name) const noexcept override;
    /// Calls member `id` of the control as `kind`, the arguments coerced to the parameter
    /// types; MoveTo's argument is written back with the position reached. A method call may
    /// also reach a property get: hosts call an indexed property that way.
    ///
    /// Fails with 438 (ErrorNumber::MemberNotFound) for an id or kind _Kardo lacks, 450
    /// (ErrorNumber::WrongArgumentCount) for a number of arguments the member does not take,
    /// a coercion's error before the member runs, and otherwise the error the member raised
    /// (see KardoInterface).
    InvokeResult invoke(DispId id, InvokeKind kind, std::span<Variant> args) noexcept override;

    /// __Kardo: each sink receives ChangePosition (id 1, no arguments) as a method call, in
    /// connection order; what a sink returns does not reach the control.
    Kardo::Cookie advise(std::shared_ptr<AutomationObject> sink);
    /// Disconnects the sink advise() returned `cookie` for.
    void unadvise(Kardo::Cookie cookie);

    /// The control this object reaches.
    [[nodiscard]] Kardo& control() const noexcept { return control_; }

  private:
    Kardo& control_;
};

} // namespace kardovia
