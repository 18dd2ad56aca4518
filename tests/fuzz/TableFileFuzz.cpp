// Feeds arbitrary bytes to the table file reader. Besides the sanitizers' findings it stops on
// five faults: an error that is not the system's own, a table that does not read back the
// same after it is written, a load that holds more memory than the table it builds plus twice
// the file, cells that differ when the same bytes are walked in several stretches, and items
// told for certain from a text cut short that are not the whole text's.
#include "store/CellLoader_p.h"
#include "store/CodePage1251_p.h"
#include "store/ItemReader_p.h"
#include "store/TableFile_p.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sanitizer/allocator_interface.h>
#include <string>
#include <vector>

namespace {

// Live and peak bytes allocated while one input is read, counted by the sanitizer's hooks.
bool measuring = false;
long long liveBytes = 0;
long long peakBytes = 0;

void countAllocation(const volatile void*, std::size_t size)
{
    if (measuring) {
        liveBytes += static_cast<long long>(size);
        peakBytes = liveBytes > peakBytes ? liveBytes : peakBytes;
    }
}

void countRelease(const volatile void* pointer)
{
    if (measuring && pointer != nullptr) {
        liveBytes -= static_cast<long long>(__sanitizer_get_allocated_size(const_cast<const void*>(pointer)));
    }
}

const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(countAllocation, countRelease);

[[noreturn]] void fault(const char* what)
{
    std::fprintf(stderr, "table file fault: %s\n", what);
    std::abort();
}

// The bytes as the items of a one-field table, walked whole and in two to five stretches.
// Stretches start threads, which are slow under the sanitizers, so only one input in eight
// (chosen by its length, so that a finding reproduces) is walked this way.
void expectTheSameCellsInStretches(std::string_view bytes)
{
    using namespace kardovia;
    if (bytes.size() % 8 != 1) {
        return;
    }
    const int records = 1 + static_cast<unsigned char>(bytes[0]) % 128;
    const auto load = [&](std::size_t stretches) {
        std::vector<std::u16string> cells;
        try {
            const RecordTable table = loadCells(bytes, 1, 1, records, stretches);
            for (int r = 1; r <= records; ++r) {
                cells.emplace_back(table.read(1, r));
            }
        } catch (const Error& error) {
            cells.assign(1, u"error " + std::u16string(1, char16_t(error.number())));
        }
        return cells;
    };
    const auto whole = load(1);
    if (load(2 + static_cast<std::size_t>(bytes.size() % 4)) != whole) {
        fault("the cells differ when the file is walked in stretches");
    }
}

// The bytes decoded and walked whole, then cut short at a few places and walked as far as
// each cut text tells for certain: each such walk must take the whole walk's first items.
void expectCutTextsToAgree(std::string_view bytes)
{
    using namespace kardovia;
    std::u16string text(bytes.size(), u' ');
    decode1251(bytes, text.data());
    std::vector<std::size_t> ends; // where each item of the whole walk ends
    ItemReader whole(text);
    try {
        while (whole.position() < text.size()) {
            (void)whole.nextText();
            ends.push_back(whole.position());
        }
    } catch (const Error&) {
    }
    for (const std::size_t cut : {text.size() / 3, text.size() / 2, text.size() - text.size() / 5}) {
        ItemReader known(std::u16string_view(text).substr(0, cut));
        std::u16string_view item;
        for (std::size_t k = 0; known.position() < cut && known.nextCompleteText(item); ++k) {
            if (k >= ends.size() || known.position() != ends[k]) {
                fault("an item told from a cut text is not the whole text's");
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kardovia;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)hooksInstalled;
    constexpr long long kSlack = 4096; // an exception object and the odd small string
    const auto fileBytes = static_cast<long long>(size);

    expectTheSameCellsInStretches(bytes);
    expectCutTextsToAgree(bytes);

    RecordTable table;
    liveBytes = 0;
    peakBytes = 0;
    measuring = true;
    try {
        table = parseTableFile(bytes);
        measuring = false;
    } catch (const Error& error) {
        measuring = false;
        const int n = error.number();
        if (n != 6 && n != 9 && n != 13 && n != 62) {
            fault("an unexpected error number");
        }
        // A refused file builds no table to speak of: its text and at most one cell (the
        // shape of a view) per byte.
        if (peakBytes > fileBytes * static_cast<long long>(sizeof(char16_t) + sizeof(std::u16string_view)) + kSlack) {
            fault("a refused file used more memory than its cells could");
        }
        return 0;
    }
    if (peakBytes > liveBytes + 2 * fileBytes + kSlack) {
        fault("loading held more than the table plus twice the file");
    }
    if (table.fields() < 1 || table.records() < 0 || table.fieldExtent() != table.fields() ||
        table.recordExtent() < table.records()) {
        fault("the table's shape does not match its counts");
    }

    std::string written;
    try {
        written = formatTableFile(table);
    } catch (const Error& error) {
        if (error.number() != 5) {
            fault("writing raised something other than a refusal");
        }
        return 0; // a text only the reader's fallback produces, refused as it should be
    }
    const RecordTable back = parseTableFile(written);
    if (back.fields() != table.fields() || back.records() != table.records()) {
        fault("the counts did not read back");
    }
    for (int r = 1; r <= table.records(); ++r) {
        for (int f = 1; f <= table.fields(); ++f) {
            if (back.read(f, r) != table.read(f, r)) {
                fault("a cell did not read back");
            }
        }
    }
    return 0;
}
