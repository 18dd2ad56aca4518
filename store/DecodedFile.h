#pragma once

#include "platform/DurableFile.h"

#include <cstddef>
#include <memory>
#include <string_view>

namespace kardovia {

// A file's bytes decoded from code page 1251 into one block of text, a character for each
// byte, so that a character's place in the text is its byte's place in the file.
struct DecodedFile {
    std::unique_ptr<char16_t[]> text;
    std::size_t size = 0;

    [[nodiscard]] std::u16string_view view() const noexcept { return {text.get(), size}; }
};

// The bytes decoded, on several threads when they are many. 7 when the text does not fit in
// memory.
[[nodiscard]] DecodedFile decodeFile(std::string_view bytes);

// The file read and decoded, as InputFile reads it: the bytes up to its size at opening, fewer
// if it has shrunk since. Every thread reads its share through a small buffer of its own and
// decodes it straight into the text, so the file's bytes are never in memory whole. 7 when
// the text does not fit in memory, and any read error as InputFile raises it.
[[nodiscard]] DecodedFile readDecodedFile(const platform::InputFile& file);

} // namespace kardovia
