#pragma once

#include <bit>
#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kardovia {

// What ends an item of the table file.
[[nodiscard]] constexpr bool isItemEnd(char16_t c) noexcept
{
    return c == u',' || c == u'\r' || c == u'\n';
}

// The first double quote at or after `from` that an item end or the end of the text follows;
// npos when there is none. Eight characters are looked at at once where the processor can.
[[nodiscard]] inline std::size_t findClosingQuote(std::u16string_view text, std::size_t from) noexcept
{
    const char16_t* const data = text.data();
    const std::size_t size = text.size();
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi16(u'"');
    const __m128i comma = _mm_set1_epi16(u',');
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i lf = _mm_set1_epi16(u'\n');
    // Eight characters and the one after each, as long as all nine lie in the text.
    for (; i + 9 <= size; i += 8) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 1));
        const __m128i ends = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(next, comma), _mm_cmpeq_epi16(next, cr)),
                                          _mm_cmpeq_epi16(next, lf));
        const int found = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(here, quote), ends));
        if (found != 0) {
            return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(found)) / 2);
        }
    }
#endif
    for (; i < size; ++i) {
        if (data[i] == u'"' && (i + 1 == size || isItemEnd(data[i + 1]))) {
            return i;
        }
    }
    return std::u16string_view::npos;
}

} // namespace kardovia
