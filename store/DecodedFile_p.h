// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include "platform/DurableFile_p.h"

#include <cstddef>
#include <functional>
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

// Where a file's bytes come from: decodes bytes [from, to) into the text at the same places
// and returns how many it decoded, fewer only where the file ends first. Different shares of
// one file may be decoded at once; a failure to read is raised.
using ShareDecoder = std::function<std::size_t(std::size_t from, std::size_t to, char16_t* text)>;

// The bytes in memory.
[[nodiscard]] ShareDecoder decoderOf(std::string_view bytes);
// The file as InputFile reads it, each share through a small buffer of its own, so that the
// file's bytes are never in memory whole.
[[nodiscard]] ShareDecoder decoderOf(const platform::InputFile& file);

// As many shares as pay for a file of `size` bytes.
[[nodiscard]] std::size_t sharesFor(std::size_t size) noexcept;

// The `size` bytes decoded in `shares` shares, share k being bytes k * size / shares to
// (k + 1) * size / shares, side by side on this thread and the helper threads. `then(k, known)`
// runs for share k on the thread that decoded it, right after, with the text known to that
// thread then: up to the share's end, of which only the share itself may be read. The text
// ends where the first share that fell short ends: a file that shrinks is read as far as it
// still goes. 7 when the text does not fit in memory; a failure to read, once every share is
// done.
[[nodiscard]] DecodedFile
decodeInShares(std::size_t size, std::size_t shares, const ShareDecoder& decode,
               const std::function<void(std::size_t k, std::u16string_view known)>& then = {});

// The file decoded in as many shares as pay.
[[nodiscard]] DecodedFile readDecodedFile(const platform::InputFile& file);

} // namespace kardovia
