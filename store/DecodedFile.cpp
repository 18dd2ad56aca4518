#include "store/DecodedFile.h"

#include "ground/Error.h"
#include "platform/LargePages.h"
#include "store/CodePage1251.h"
#include "store/HelperThreads.h"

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
        file.text = std::make_unique_for_overwrite<char16_t[]>(std::max<std::size_t>(size, 1));
    } catch (const std::bad_alloc&) {
        throw Error(ErrorNumber::OutOfMemory);
    }
    platform::preferLargePages(file.text.get(), size * sizeof(char16_t)); // before anything touches it
    file.size = size;
    return file;
}

std::size_t sharesFor(std::size_t bytes)
{
    const std::size_t cores = std::max(1U, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(bytes / kShareBytes, 1, cores);
}

// Does `work` for each share [from, to) of `size` bytes.
template <class Work> void forEachShare(std::size_t size, const Work& work)
{
    const std::size_t shares = sharesFor(size);
    shareOut(shares, [&](std::size_t k) noexcept { work(k, k * size / shares, (k + 1) * size / shares); });
}

} // namespace

DecodedFile decodeFile(std::string_view bytes)
{
    DecodedFile file = allocateText(bytes.size());
    forEachShare(bytes.size(), [&](std::size_t, std::size_t from, std::size_t to) noexcept {
        decode1251(bytes.substr(from, to - from), file.text.get() + from);
    });
    return file;
}

DecodedFile readDecodedFile(const platform::InputFile& input)
{
    DecodedFile file = allocateText(input.size());
    // Each share's end as read, and what went wrong reading it. The text ends where the first
    // share that fell short ends: a file that shrinks is read as far as it still goes.
    const std::size_t shares = sharesFor(file.size);
    std::vector<std::size_t> ends(shares);
    std::vector<std::exception_ptr> failures(shares);
    forEachShare(file.size, [&](std::size_t k, std::size_t from, std::size_t to) noexcept {
        std::array<char, kReadBytes> buffer;
        std::size_t at = from;
        try {
            while (at < to) {
                const std::size_t got = input.readAt(at, buffer.data(), std::min(buffer.size(), to - at));
                decode1251(std::string_view(buffer.data(), got), file.text.get() + at);
                at += got;
                if (got == 0) {
                    break;
                }
            }
        } catch (...) {
            failures[k] = std::current_exception();
        }
        ends[k] = at;
    });
    for (std::size_t k = 0; k < shares; ++k) {
        if (failures[k]) {
            std::rethrow_exception(failures[k]);
        }
        if (ends[k] < (k + 1) * file.size / shares) {
            file.size = ends[k];
            break;
        }
    }
    return file;
}

} // namespace kardovia
