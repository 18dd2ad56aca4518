#pragma once

/// \file
/// Conversions of kardovia's UTF-16 texts to and from UTF-8 and decimal numbers.

#include <kardovia/CoreExport.h>

#include <string>
#include <string_view>

namespace kardovia {

/// Text is UTF-16, as the platform's strings are; this converts at the edges (messages,
/// tests, paths). A lone surrogate, which has no UTF-8 form, becomes U+FFFD.
[[nodiscard]] KARDOVIA_CORE_EXPORT std::string toUtf8(std::u16string_view text);
/// UTF-8 to UTF-16; a malformed or cut-short sequence becomes U+FFFD.
[[nodiscard]] KARDOVIA_CORE_EXPORT std::u16string fromUtf8(std::string_view text);

/// A number in decimal digits, with a minus sign when negative: "-12".
[[nodiscard]] KARDOVIA_CORE_EXPORT std::u16string decimal(long long value);

/// Whether two texts are equal when the Latin letters A to Z are taken as a to z, the way
/// member names and words such as "True" are matched. Inline: a name is looked up by it
/// against every member.
[[nodiscard]] inline bool equalsIgnoringCase(std::u16string_view a, std::u16string_view b) noexcept
{
    const auto folded = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (folded(a[i]) != folded(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace kardovia
