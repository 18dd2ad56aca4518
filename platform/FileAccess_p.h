// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include <string>
#include <sys/stat.h>

namespace kardovia::platform {

// Gives fd, the new file that replaces the file at oldPath (whose state is old), the old
// file's owner, group, mode, access control list and other extended attributes, as far as the
// saver may. Where the owner or the group cannot be kept, the new file gives everyone the
// access they had to the old one, as far as its list can say so, and no one more: the old
// owner and group become named entries, and without lists on the file system they lose what
// the mode cannot give them. Returns 0 or the error that ended it.
[[nodiscard]] int keepAccess(int fd, const std::string& oldPath, const struct stat& old);

} // namespace kardovia::platform
