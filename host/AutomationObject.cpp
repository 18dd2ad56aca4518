/*
 * Adds to the AutomationObject interface a put by name, the replacement of an object by its
 * default value, and the translation of exceptions into results.
 */
#include "host/AutomationObject.h"

#include <new>

namespace kardovia {

InvokeResult putByName(AutomationObject& object, std::u16string_view name, Variant value) noexcept
{
    const std::optional<DispId> id = object.idOfName(name);
    if (!id) {
        return InvokeResult::failure(ErrorNumber::MemberNotFound);
    }
    // The span covers this function's own parameter, so whatever the object writes back is lost on
    // return.
    return object.invoke(*id, InvokeKind::Put, std::span<Variant>(&value, 1));
}

void resolveDefaultMember(Variant& value)
{
    if (value.type() != Variant::Type::Object) {
        return;
    }
    const std::shared_ptr<AutomationObject> object = value.get<std::shared_ptr<AutomationObject>>();
    if (!object) {
        return; // no object: the coercion that follows says what is wrong
    }
    InvokeResult result = object->invoke(0, InvokeKind::Get, {});
    if (!result.ok()) {
        throw Error(result.errorNumber, std::move(result.errorDescription));
    }
    // One step only: if the default member itself returns an object, value then holds that object.
    value = std::move(result.value);
}

InvokeResult failureOfCurrentException() noexcept
{
    try {
        // Rethrows so the clauses below can sort the exception by type; with none being handled,
        // this would call std::terminate.
        throw;
    } catch (const Error& error) {
        return InvokeResult::failure(error);
    } catch (const std::bad_alloc&) {
        return InvokeResult::failure(ErrorNumber::OutOfMemory);
    } catch (...) {
        return InvokeResult::failure(ErrorNumber::ApplicationDefined);
    }
}

} // namespace kardovia
