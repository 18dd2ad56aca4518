#include "store/CodePage1251_p.h"

#include "store/Processor_p.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KARDOVIA_DECODE_X86 1
#include <immintrin.h>
#endif

namespace kardovia {

namespace {

void decodeOneByOne(const unsigned char* in, std::size_t size, char16_t* out) noexcept
{
    for (std::size_t i = 0; i < size; ++i) {
        out[i] = cp1251::kDecode[in[i]];
    }
}

#ifdef KARDOVIA_DECODE_X86
// Bytes below 0x80 are their own characters and 0xC0 to 0xFF are А to я in order; only the
// 64 bytes between need the table, which two registers hold whole.
__attribute__((target("avx512f,avx512bw"))) void decodeAvx512(const unsigned char* in, std::size_t size,
                                                              char16_t* out) noexcept
{
    const __m512i lower = _mm512_loadu_si512(cp1251::kUpperHalf.data());
    const __m512i upper = _mm512_loadu_si512(cp1251::kUpperHalf.data() + 32);
    const __m512i fromA = _mm512_set1_epi16(0x0410 - 0xC0);
    std::size_t i = 0;
    for (; i + 32 <= size; i += 32) {
        const __m512i bytes = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i)));
        const __mmask32 letters = _mm512_cmpge_epu16_mask(bytes, _mm512_set1_epi16(0xC0));
        const __mmask32 looked = _mm512_cmpge_epu16_mask(bytes, _mm512_set1_epi16(0x80)) & ~letters;
        __m512i characters = _mm512_mask_add_epi16(bytes, letters, bytes, fromA);
        if (looked != 0) {
            // The low six bits pick one of the 64 entries.
            characters = _mm512_mask_mov_epi16(characters, looked, _mm512_permutex2var_epi16(lower, bytes, upper));
        }
        _mm512_storeu_si512(out + i, characters);
    }
    decodeOneByOne(in + i, size - i, out + i);
}

const bool hasAvx512 = processorHasAvx512();
#endif

} // namespace

void decode1251(std::string_view bytes, char16_t* out) noexcept
{
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
#ifdef KARDOVIA_DECODE_X86
    if (hasAvx512) {
        decodeAvx512(in, bytes.size(), out);
        return;
    }
#endif
    decodeOneByOne(in, bytes.size(), out);
}

} // namespace kardovia
