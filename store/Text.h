#pragma once

#include <string>
#include <string_view>

namespace kardovia {

// Text is UTF-16, as the platform's strings are; these convert at the edges (messages, tests, paths).
[[nodiscard]] std::string toUtf8(std::u16string_view text);
[[nodiscard]] std::u16string fromUtf8(std::string_view text);

} // namespace kardovia
