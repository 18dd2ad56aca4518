/*
 * Finds the closing quotes of a 64-character block of text as bits of one integer.
 * ClosingQuotes::inBlock() picks the widest comparison the processor has, as long as the character
 * after the block lies in the text, and otherwise goes one character at a time. Each way gives the
 * same bits for the blocks it may be used on, and the three getters hand the ways out singly.
 */
#include "store/TextScan_p.h"

#include "store/Processor_p.h"

#include <algorithm>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KARDOVIA_SCAN_X86 1
#include <immintrin.h>
#endif

namespace kardovia {

namespace {

// The one way that may run into the end of the text: a quote that is the last character counts as
// closing, and places past the end stay 0.
std::uint64_t inBlockOneByOne(std::u16string_view text, std::size_t at) noexcept
{
    std::uint64_t quotes = 0;
    const std::size_t end = std::min(text.size(), at + ClosingQuotes::kBlock);
    for (std::size_t i = at; i < end; ++i) {
        if (text[i] == u'"' && (i + 1 == text.size() || isItemEnd(text[i + 1]))) {
            quotes |= std::uint64_t(1) << (i - at);
        }
    }
    return quotes;
}

#ifdef KARDOVIA_SCAN_X86
// The 64 characters from `at` on and the one after them, 16 at a time.
std::uint64_t inBlockSse2(std::u16string_view text, std::size_t at) noexcept
{
    const char16_t* const p = text.data() + at;
    const __m128i quote = _mm_set1_epi16(u'"');
    const __m128i comma = _mm_set1_epi16(u',');
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i lf = _mm_set1_epi16(u'\n');
    // Each 16-bit lane is all ones where a quote stands and the character after it ends an item,
    // else zero.
    const auto closing = [&](const char16_t* at) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
        const __m128i ends = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(next, comma), _mm_cmpeq_epi16(next, cr)),
                                          _mm_cmpeq_epi16(next, lf));
        return _mm_and_si128(_mm_cmpeq_epi16(here, quote), ends);
    };
    std::uint64_t quotes = 0;
    for (int k = 0; k < 4; ++k) {
        // Signed packing turns a lane of -1 into the byte 0xFF and 0 into 0, keeping the order, so
        // movemask gives one bit per character. A closing quote at p + 18 comes out in round k = 1
        // as bit 2 and is shifted to bit 18.
        const __m128i pair = _mm_packs_epi16(closing(p + 16 * k), closing(p + 16 * k + 8));
        quotes |= std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(pair))) << (16 * k);
    }
    return quotes;
}

// Lets these functions alone use AVX-512 instructions, so they may be called only where hasAvx512
// is true.
#define KARDOVIA_AVX512 __attribute__((target("avx512f,avx512bw")))

// The closing quotes of the 32 characters from `p` on.
KARDOVIA_AVX512 std::uint64_t closingAvx512(const char16_t* p) noexcept
{
    const __m512i here = _mm512_loadu_si512(p);
    const __m512i next = _mm512_loadu_si512(p + 1);
    const __mmask32 ends = _mm512_cmpeq_epi16_mask(next, _mm512_set1_epi16(u',')) |
                           _mm512_cmpeq_epi16_mask(next, _mm512_set1_epi16(u'\r')) |
                           _mm512_cmpeq_epi16_mask(next, _mm512_set1_epi16(u'\n'));
    return _mm512_cmpeq_epi16_mask(here, _mm512_set1_epi16(u'"')) & ends;
}

// The 64 characters from `at` on and the one after them, 32 at a time.
KARDOVIA_AVX512 std::uint64_t inBlockAvx512(std::u16string_view text, std::size_t at) noexcept
{
    const char16_t* const p = text.data() + at;
    return closingAvx512(p) | closingAvx512(p + 32) << 32;
}

const bool hasAvx512 = processorHasAvx512();
#endif

} // namespace

std::uint64_t ClosingQuotes::inBlock(std::u16string_view text, std::size_t at) noexcept
{
#ifdef KARDOVIA_SCAN_X86
    // The wide ways read the character after the block, which must lie in the text.
    if (at + kBlock < text.size()) {
        // At `at` = 0 a text of 65 characters comes here, one of 64 does not.
        return hasAvx512 ? inBlockAvx512(text, at) : inBlockSse2(text, at);
    }
#endif
    return inBlockOneByOne(text, at);
}

ClosingQuotes::Way ClosingQuotes::oneByOne() noexcept
{
    return inBlockOneByOne;
}

ClosingQuotes::Way ClosingQuotes::sse2() noexcept
{
#ifdef KARDOVIA_SCAN_X86
    return inBlockSse2;
#else
    return nullptr;
#endif
}

ClosingQuotes::Way ClosingQuotes::avx512() noexcept
{
#ifdef KARDOVIA_SCAN_X86
    // Null also on an x86 processor without AVX-512, so the caller has to test the pointer.
    return hasAvx512 ? inBlockAvx512 : nullptr;
#else
    return nullptr;
#endif
}

} // namespace kardovia
