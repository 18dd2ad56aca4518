// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kardovia {

// The Cyrillic ANSI code page, one byte per character. Byte 0x98 has no character of its own;
// it stands for U+0098 both ways, so that every byte of a file survives a read and a write.
// A character's conversion is inline, because cells are converted a character at a time.

namespace cp1251 {
// Bytes 0x80 to 0xFF; the lower half is ASCII.
inline constexpr std::array<char16_t, 128> kUpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // 0xB8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, // 0xC0: А to я in order
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, //
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, //
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, //
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, //
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, //
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, //
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, //
};

// Whole-byte tables both ways, so that converting mixed Cyrillic and Latin text takes no
// branch per character. In the reverse table 0 marks a character the code page cannot hold
// (U+0000 itself is byte 0).
inline constexpr char16_t kHighestCharacter = 0x2122;

inline constexpr std::array<char16_t, 256> kDecode = [] {
    std::array<char16_t, 256> decode{};
    for (int b = 0; b < 256; ++b) {
        decode[b] = b < 0x80 ? char16_t(b) : kUpperHalf[b - 0x80];
    }
    return decode;
}();

inline constexpr std::array<std::uint8_t, kHighestCharacter + 1> kEncode = [] {
    std::array<std::uint8_t, kHighestCharacter + 1> encode{};
    for (int b = 0; b < 256; ++b) {
        encode[kDecode[b]] = static_cast<std::uint8_t>(b);
    }
    return encode;
}();

} // namespace cp1251

[[nodiscard]] inline char16_t decode1251(unsigned char byte) noexcept
{
    return cp1251::kDecode[byte];
}

// Decodes bytes.size() bytes into as many characters at out, 32 at a time where the processor
// can.
void decode1251(std::string_view bytes, char16_t* out) noexcept;

// The byte for a character, or -1 when the code page cannot hold it.
[[nodiscard]] inline int encode1251(char16_t character) noexcept
{
    if (character > cp1251::kHighestCharacter) {
        return -1;
    }
    const int byte = cp1251::kEncode[character];
    return byte == 0 && character != 0 ? -1 : byte;
}

} // namespace kardovia
