#pragma once

#include <kardovia/AutomationObject.h>
#include <kardovia/CoreExport.h>
#include <kardovia/Kardo.h>

#include <memory>

namespace kardovia {

// A Kardo control as an automation object: _Kardo's members by name (in any case) and by
// id, arguments coerced to the parameter types, the by-reference Numer of MoveTo written
// back, and __Kardo's connection point. Every call lands in the same member of the control
// that the C++ interface reaches.
class KARDOVIA_CORE_EXPORT KardoDispatch : public AutomationObject {
  public:
    explicit KardoDispatch(Kardo& control) noexcept : control_(control) {}

    [[nodiscard]] std::optional<DispId> idOfName(std::u16string_view name) const noexcept override;
    // A method call may also reach a property get: hosts call an indexed property that way.
    InvokeResult invoke(DispId id, InvokeKind kind, std::span<Variant> args) noexcept override;

    // __Kardo: each sink receives ChangePosition (id 1, no arguments) as a method call, in
    // connection order; what a sink returns does not reach the control.
    Kardo::Cookie advise(std::shared_ptr<AutomationObject> sink);
    void unadvise(Kardo::Cookie cookie);

    [[nodiscard]] Kardo& control() const noexcept { return control_; }

  private:
    Kardo& control_;
};

} // namespace kardovia
