#pragma once

#include <string>
#include <string_view>

namespace kardovia::platform {

// The whole content of the file at path (UTF-8). Raises the file error numbers: 53 missing
// file, 76 missing folder, 75 a folder, 70 no access, 57 device error.
[[nodiscard]] std::string readFile(const std::string& path);

// Replaces the file at path by bytes so that the file is at every moment either the complete
// old content or the complete new one: the bytes go into a new file in the same folder, reach
// the disk, and the new file is renamed over the old one. On failure the new file is removed,
// the old one is left as it was, and the file error is raised (61 for a full disk).
void replaceFile(const std::string& path, std::string_view bytes);

} // namespace kardovia::platform
