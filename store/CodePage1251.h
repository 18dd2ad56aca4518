#pragma once

#include <cstdint>

namespace kardovia {

// The Cyrillic ANSI code page, one byte per character. Byte 0x98 has no character of its own;
// it stands for U+0098 both ways, so that every byte of a file survives a read and a write.
[[nodiscard]] char16_t decode1251(unsigned char byte) noexcept;

// The byte for a character, or -1 when the code page cannot hold it.
[[nodiscard]] int encode1251(char16_t character) noexcept;

} // namespace kardovia
