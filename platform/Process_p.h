// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

namespace kardovia::platform {

// The running process's number: it changes in the child of a fork, which has only the thread
// that forked, whatever threads the parent had.
[[nodiscard]] long processNumber() noexcept;

} // namespace kardovia::platform
