// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include <string>

namespace kardovia::platform {

// The names a replacement's new file goes by before it takes the target's place, and the
// removal of those that processes which ended before their rename left behind.

// A name in folder, hidden, that no other writer picks: the same process may leave files
// behind under names of its own from before a restart, so the name is drawn at random.
[[nodiscard]] std::string temporaryName(const std::string& folder);

// Marks the new file open as fd as still being written, for as long as fd or a duplicate of
// it stays open, so that no saver takes it for a leftover.
void holdTemporary(int fd) noexcept;

// Removes from folder what earlier saves could not remove themselves: files under a
// temporary's name, owned by this user, of a process that no longer runs and held by none.
void removeLeftovers(const std::string& folder) noexcept;

} // namespace kardovia::platform
