// Feeds arbitrary bytes to the table file reader. Besides the sanitizers' findings it stops on
// three faults: an error that is not the system's own, a table that does not read back the
// same after it is written, and a load that holds more memory than the table it builds plus
// twice the file.
#include "store/TableFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sanitizer/allocator_interface.h>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kardovia;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)hooksInstalled;
    constexpr long long kSlack = 4096; // an exception object and the odd small string
    const auto fileBytes = static_cast<long long>(size);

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
        // A refused file builds no table to speak of: at most one empty cell per byte left.
        if (peakBytes > fileBytes * static_cast<long long>(2 + sizeof(std::u16string)) + kSlack) {
            fault("a refused file used more memory than its cells could");
        }
        return 0;
    }
    if (peakBytes > liveBytes + 2 * fileBytes + kSlack) {
        fault("loading held more than the table plus twice the file");
    }
    if (table.nFields < 1 || table.nRecords < 0 || table.fieldExtent() != table.nFields ||
        table.recordExtent() < table.nRecords || table.aRow.size() != static_cast<std::size_t>(table.nFields)) {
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
    if (back.nFields != table.nFields || back.nRecords != table.nRecords) {
        fault("the counts did not read back");
    }
    for (int r = 1; r <= table.nRecords; ++r) {
        for (int f = 1; f <= table.nFields; ++f) {
            if (back.read(f, r) != table.read(f, r)) {
                fault("a cell did not read back");
            }
        }
    }
    return 0;
}
