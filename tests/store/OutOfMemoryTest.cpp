// The table when memory runs out, and how much memory a load takes: this program's
// allocations can be made to fail, and the bytes they hold are counted.
#include "store/RecordTable_p.h"
#include "store/TableFile_p.h"

#include "TableFileSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <string>

#if defined(__GNUC__) && !defined(__clang__)
// The replacements below pair malloc with free; GCC sees only the new-expressions.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {
// Allocations of at least this many bytes fail while it is not zero.
std::size_t failFrom = 0;
// The bytes allocations hold now, and the most they have held since `peakBytes` was reset.
std::atomic<long long> liveBytes{0};
std::atomic<long long> peakBytes{0};

void counted(void* pointer, long long sign) noexcept
{
    const long long live = liveBytes += sign * static_cast<long long>(malloc_usable_size(pointer));
    for (long long peak = peakBytes; live > peak && !peakBytes.compare_exchange_weak(peak, live);) {
    }
}
} // namespace

void* operator new(std::size_t size)
{
    if (failFrom != 0 && size >= failFrom) {
        throw std::bad_alloc();
    }
    if (void* pointer = std::malloc(size == 0 ? 1 : size)) {
        counted(pointer, 1);
        return pointer;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void operator delete(void* pointer) noexcept
{
    if (pointer != nullptr) {
        counted(pointer, -1);
        std::free(pointer);
    }
}
void operator delete[](void* pointer) noexcept
{
    operator delete(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept
{
    operator delete(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept
{
    operator delete(pointer);
}

namespace kardovia {
namespace {

class OutOfMemory : public ::testing::Test {
  protected:
    void TearDown() override { failFrom = 0; }
};

// Unused text is squeezed out after records go or texts are replaced; without the memory for
// that, the change still happens whole and the texts stay readable.
TEST_F(OutOfMemory, aSqueezeWithoutMemoryLeavesTheChangeWhole)
{
    const std::u16string large(100000, u'ж');
    RecordTable table;
    table.allocate(1, 3);
    table.setCounts(1, 3);
    table.write(1, 1, u"keep");
    table.write(1, 2, large);
    table.write(1, 3, u"last");

    failFrom = 1024;
    table.removeRecord(2);
    failFrom = 0;
    EXPECT_EQ(table.recordExtent(), 2);
    EXPECT_EQ(table.read(1, 1), u"keep");
    EXPECT_EQ(table.read(1, 2), u"last");

    table.write(1, 1, large);
    failFrom = 1024;
    table.write(1, 1, u"y");
    failFrom = 0;
    EXPECT_EQ(table.read(1, 1), u"y");
    EXPECT_EQ(table.read(1, 2), u"last");
}

// Room made beforehand lets a whole record be written with no memory left to take.
TEST_F(OutOfMemory, reservedRoomTakesAWholeRecord)
{
    const std::u16string texts[] = {std::u16string(40000, u'a'), u"b", std::u16string(30000, u'c')};
    RecordTable table;
    table.allocate(3, 1);
    table.reserveText(texts);

    failFrom = 1;
    for (int f = 1; f <= 3; ++f) {
        table.write(f, 1, texts[f - 1]);
    }
    failFrom = 0;
    for (int f = 1; f <= 3; ++f) {
        EXPECT_EQ(table.read(f, 1), texts[f - 1]);
    }

    const std::u16string more(40000, u'z');
    bool refused = false;
    failFrom = 1;
    try {
        table.write(1, 1, more);
    } catch (const std::bad_alloc&) {
        refused = true;
    }
    failFrom = 0;
    EXPECT_TRUE(refused) << "no room was reserved for this text";
    EXPECT_EQ(table.read(1, 1), texts[0]);
}

// Files whose items do not fill the cells they promise, though their bytes could hold them.
struct Unfilled {
    const char* name;
    int fields;
    int records;
    std::string items;
};

void PrintTo(const Unfilled& c, std::ostream* os)
{
    *os << c.name;
}

std::string repeated(const std::string& unit, std::size_t times)
{
    std::string text;
    text.reserve(unit.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        text += unit;
    }
    return text;
}

class FailingLoad : public testing::TemporaryFolderTest, public ::testing::WithParamInterface<Unfilled> {};

// A file is refused before memory goes to its cells: while it is read and found short, no
// more than twice its size and a few megabytes are taken.
TEST_P(FailingLoad, takesAtMostTwiceTheFileSizeBeforeItIsRefused)
{
    const Unfilled& c = GetParam();
    const std::string bytes = std::to_string(c.fields) + "\r\n" + std::to_string(c.records) + "\r\n" + c.items;
    const auto path = folder / "t.txt";
    testing::writeBytes(path, bytes);
    const long long bound = 2 * static_cast<long long>(bytes.size()) + (4 << 20);

    const long long before = liveBytes;
    peakBytes = before;
    testing::expectError(62, [&] { (void)readTableFile(testing::pathText(path)); });
    const long long taken = peakBytes - before;

    std::cout << c.name << ": " << bytes.size() / 1000 << " kB file, at most " << taken / 1000
              << " kB taken while loading it\n";
    EXPECT_LE(taken, bound);
}

INSTANTIATE_TEST_SUITE_P(
    Files, FailingLoad,
    ::testing::Values(Unfilled{"oneLongItem", 100, 32767, "\"" + std::string(3300000, 'x') + "\"\r\n"},
                      Unfilled{"oneItemShort", 100, 32767, repeated("\"\"\r\n", 100 * 32767 - 1)},
                      Unfilled{"shortItemsLongLastOne", 1000, 3000,
                               repeated("\"a\"\r\n", 1000) + "\"" + std::string(3000000, 'y') + "\"\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file whose counts promise more cells than it has bytes is refused before its text is made,
// however large it is.
class PromisingLoad : public testing::TemporaryFolderTest {};

TEST_F(PromisingLoad, aFileThatPromisesMoreCellsThanItHasBytesCostsNoText)
{
    const std::string bytes = "32767\r\n32767\r\n" + repeated("\"x\"\r\n", 1 << 20);
    const auto path = folder / "t.txt";
    testing::writeBytes(path, bytes);

    const long long before = liveBytes;
    peakBytes = before;
    testing::expectError(62, [&] { (void)readTableFile(testing::pathText(path)); });
    EXPECT_LT(peakBytes - before, 64 << 10) << "of a " << bytes.size() / 1000 << " kB file";
}

} // namespace
} // namespace kardovia
