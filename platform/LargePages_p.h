// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include <cstddef>

namespace kardovia::platform {

// Asks that the memory at [data, data + bytes), which nothing has touched yet, be backed by
// large pages where the system offers them, so that filling a block of many megabytes takes
// a few page faults instead of thousands. A hint: where it is not taken, nothing changes.
void preferLargePages(void* data, std::size_t bytes) noexcept;

} // namespace kardovia::platform
