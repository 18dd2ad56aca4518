// The table when memory runs out: this program's allocations can be made to fail.
#include "store/RecordTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#if defined(__GNUC__) && !defined(__clang__)
// The replacements below pair malloc with free; GCC sees only the new-expressions.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {
// Allocations of at least this many bytes fail while it is not zero.
std::size_t failFrom = 0;
} // namespace

void* operator new(std::size_t size)
{
    if (failFrom != 0 && size >= failFrom) {
        throw std::bad_alloc();
    }
    if (void* pointer = std::malloc(size == 0 ? 1 : size)) {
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
    std::free(pointer);
}
void operator delete[](void* pointer) noexcept
{
    std::free(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept
{
    std::free(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept
{
    std::free(pointer);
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
    table.write(1, 1, u"keep");
    table.write(1, 2, large);
    table.write(1, 3, u"last");

    failFrom = 1024;
    table.eraseRecord(2);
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

} // namespace
} // namespace kardovia
