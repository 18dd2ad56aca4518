/*
 * Decodes a file's bytes into one UTF-16 text, in shares that several threads can fill at once.
 * Each byte becomes one character, so a byte's offset is also its character's place, and the
 * shares write to separate stretches of one buffer without a lock. Once all are done, their
 * results are gone through in file order to raise a failure or cut the text short.
 */
#include "store/DecodedFile_p.h"

#include "ground/Error.h"
#include "platform/LargePages_p.h"
#include "store/CodePage1251_p.h"
#include "store/HelperThreads_p.h"

#include <algorithm>
#include <array>
#include <exception>
#include <new>
#include <thread>
#include <vector>

namespace kardovia {

namespace {

// Below this many bytes a share is decoded quicker than it is handed to another thread.
constexpr std::size_t kShareBytes = std::size_t(1) << 18;
// What a thread reads at once: small enough to stay in its cache while it is decoded.
constexpr std::size_t kReadBytes = std::size_t(1) << 16;

DecodedFile allocateText(std::size_t size)
{
    DecodedFile file;
    try {
        // Left unfilled, so that the decoding threads are the first to write to it; an empty file
        // still gets one character.
        file.text = std::make_unique_for_overwrite<char16_t[]>(std::max<std::size_t>(size, 1));
    } catch (const std::bad_alloc&) {
        throw Error(ErrorNumber::OutOfMemory);
    }
    platform::preferLargePages(file.text.get(), size * sizeof(char16_t)); // before anything touches it
    file.size = size;
    return file;
}

} // namespace

ShareDecoder decoderOf(std::string_view bytes)
{
    // Only the view is captured: the bytes must outlive the decoder.
    return [bytes](std::size_t from, std::size_t to, char16_t* text) {
        decode1251(bytes.substr(from, to - from), text + from);
        return to - from;
    };
}

ShareDecoder decoderOf(const platform::InputFile& file)
{
    return [&file](std::size_t from, std::size_t to, char16_t* text) {
        std::array<char, kReadBytes> buffer;
        std::size_t at = from;
        while (at < to) {
            // A read may give less than asked, so the loop goes on from there; only 0 ends it
            // early, and the smaller count returned tells the caller.
            const std::size_t got = file.readAt(at, buffer.data(), std::min(buffer.size(), to - at));
            if (got == 0) {
                break;
            }
            decode1251(std::string_view(buffer.data(), got), text + at);
            at += got;
        }
        return at - from;
    };
}

std::size_t sharesFor(std::size_t size) noexcept
{
    const std::size_t cores = std::max(1U, std::thread::hardware_concurrency());
    // 1 MiB makes four shares, or two on two cores.
    return std::clamp<std::size_t>(size / kShareBytes, 1, cores);
}

DecodedFile decodeInShares(std::size_t size, std::size_t shares, const ShareDecoder& decode,
                           const std::function<void(std::size_t k, std::u16string_view known)>& then)
{
    DecodedFile file = allocateText(size);
    shares = std::clamp<std::size_t>(shares, 1, std::max<std::size_t>(size, 1));
    // Ten bytes in three shares start at 0, 3 and 6, the last ending at 10.
    const auto start = [&](std::size_t k) { return k * size / shares; };
    // Where each share's text ends, and what went wrong reading it.
    std::vector<std::size_t> ends(shares);
    std::vector<std::exception_ptr> failures(shares);
    shareOut(shares, [&](std::size_t k) noexcept {
        try {
            ends[k] = start(k) + decode(start(k), start(k + 1), file.text.get());
        } catch (...) {
            // An exception leaving a noexcept function would end the process, so it is kept for
            // the calling thread.
            failures[k] = std::current_exception();
            return;
        }
        if (then && ends[k] == start(k + 1)) {
            then(k, std::u16string_view(file.text.get(), ends[k]));
        }
    });
    // The first share that failed or fell short decides: if the second of those three ends at 5,
    // the size becomes 5 and the third is dropped, even if it failed.
    for (std::size_t k = 0; k < shares; ++k) {
        if (failures[k]) {
            std::rethrow_exception(failures[k]);
        }
        if (ends[k] < start(k + 1)) {
            file.size = ends[k];
            break;
        }
    }
    return file;
}

DecodedFile readDecodedFile(const platform::InputFile& file)
{
    return decodeInShares(file.size(), sharesFor(file.size()), decoderOf(file));
}

} // namespace kardovia
