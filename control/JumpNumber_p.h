// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include "ground/Integer.h"

#include <algorithm>
#include <string_view>

namespace kardovia {

// The number a jump-box text asks for, before any range applies. Digits give their decimal
// value (leading zeros do not matter) and an empty text gives 0. Any other text, which only a
// paste can bring, is read by its leading number: blanks before it are skipped, one sign may
// lead, a fraction after a full stop is rounded to the nearest whole number with an exact half
// going to the even neighbour, and reading stops at the first character that does not continue
// the number (no exponents, no blanks inside). A text that does not begin with a number gives
// 0. A value beyond a trillion either way gives a trillion, beyond every range it is clamped to.
//
// Inline, so that the Qt face's navigator over a model reads its box by the same rule with
// nothing exported for it.
[[nodiscard]] inline long long jumpValue(std::u16string_view text) noexcept
{
    // Past this the value is out of every range a jump is clamped to, so it stops growing here.
    constexpr long long saturated = 1'000'000'000'000;
    const auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };

    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }

    long long whole = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        whole = std::min(whole * 10 + (text[i] - u'0'), saturated);
    }

    // Only the first fraction digit and whether anything non-zero follows it decide the rounding.
    int firstFraction = 0;
    bool restNonZero = false;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        if (i < text.size() && isDigit(text[i])) {
            firstFraction = text[i] - u'0';
            for (++i; i < text.size() && isDigit(text[i]); ++i) {
                restNonZero = restNonZero || text[i] != u'0';
            }
        }
    }
    const bool roundUp = firstFraction > 5 || (firstFraction == 5 && (restNonZero || whole % 2 == 1));
    if (roundUp && whole < saturated) {
        ++whole;
    }
    return negative ? -whole : whole;
}

// The record number a jump-box text asks for (see jumpValue()), a value beyond the 16-bit range
// giving the nearest end of it, so a huge number still reaches the last record.
[[nodiscard]] Integer jumpNumber(std::u16string_view text) noexcept;

} // namespace kardovia
