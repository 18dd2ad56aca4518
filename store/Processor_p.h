// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

namespace kardovia {

// Whether the processor, and the system, offer 512-bit operations on bytes and words, which
// the text scans and the decoding use where they can.
[[nodiscard]] bool processorHasAvx512() noexcept;

} // namespace kardovia
