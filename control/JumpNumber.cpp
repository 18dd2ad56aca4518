#include "control/JumpNumber_p.h"

#include <algorithm>

namespace kardovia {

namespace {

// Past this the value is out of range whatever follows, so the whole part stops growing here.
constexpr long long kSaturated = 1'000'000;

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

Integer jumpNumber(std::u16string_view text) noexcept
{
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
        whole = std::min(whole * 10 + (text[i] - u'0'), kSaturated);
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
    if (roundUp) {
        ++whole;
    }
    return clampToInteger(negative ? -whole : whole);
}

} // namespace kardovia
