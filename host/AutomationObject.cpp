#include "host/AutomationObject.h"

#include <new>

namespace kardovia {

namespace {
inline constexpr int kOutOfMemory = 7;
inline constexpr int kApplicationDefined = 1004;
} // namespace

InvokeResult putByName(AutomationObject& object, std::u16string_view name, Variant value) noexcept
{
    const std::optional<DispId> id = object.idOfName(name);
    if (!id) {
        return InvokeResult::failure(Error(ErrorNumber::MemberNotFound));
    }
    return object.invoke(*id, InvokeKind::Put, std::span<Variant>(&value, 1));
}

InvokeResult failureOfCurrentException() noexcept
{
    try {
        throw;
    } catch (const Error& error) {
        return InvokeResult::failure(error);
    } catch (const std::bad_alloc&) {
        return InvokeResult::failure(kOutOfMemory, u"Out of memory");
    } catch (...) {
        return InvokeResult::failure(kApplicationDefined, standardDescription(kApplicationDefined));
    }
}

} // namespace kardovia
