#include "platform/LargePages_p.h"

#include <sys/mman.h>

#include <cstdint>

namespace kardovia::platform {

namespace {
// Below this a block gains nothing that is worth a system call.
constexpr std::size_t kLeastBytes = std::size_t(4) << 20;
constexpr std::uintptr_t kPageSize = 4096;
} // namespace

void preferLargePages(void* data, std::size_t bytes) noexcept
{
#ifdef MADV_HUGEPAGE
    if (data == nullptr || bytes < kLeastBytes) {
        return;
    }
    // The advice takes whole pages; the pages a block only shares with its neighbours stay as
    // they are.
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kPageSize - 1) & ~(kPageSize - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kPageSize - 1);
    if (last > first) {
        (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace kardovia::platform
