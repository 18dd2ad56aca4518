#include "store/RecordTable.h"

#include "support/ExpectError.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

#include <thread>

namespace kardovia {
namespace {

using testing::expectError;

TEST(RecordTable, startsWithNoCellsAndZeroCounts)
{
    RecordTable table;
    EXPECT_EQ(table.nFields, 0);
    EXPECT_EQ(table.nRecords, 0);
    expectError(9, [&] { (void)table.read(1, 1); });
    expectError(9, [&] { table.write(1, 1, u"x"); });
}

TEST(RecordTable, allocateCreatesEmptyCellsInsideTheExtentOnly)
{
    RecordTable table;
    table.allocate(3, 1);
    EXPECT_EQ(table.read(1, 1), u"");
    EXPECT_EQ(table.read(3, 1), u"");
    expectError(9, [&] { (void)table.read(1, 2); });
    expectError(9, [&] { (void)table.read(4, 1); });
    expectError(9, [&] { (void)table.read(0, 1); });
    expectError(9, [&] { (void)table.read(1, 0); });
    EXPECT_EQ(table.nFields, 0) << "the table leaves its counts to the callers";
}

TEST(RecordTable, allocateRefusesCountsBelowOne)
{
    for (const auto& [fields, records] : {std::pair{0, 1}, {1, 0}, {-1, 3}, {3, -5}}) {
        RecordTable table;
        expectError(9, [&] { table.allocate(fields, records); });
    }
}

TEST(RecordTable, allocateDiscardsEveryCell)
{
    RecordTable table;
    table.allocate(2, 2);
    table.write(2, 2, u"old");
    table.allocate(2, 2);
    EXPECT_EQ(table.read(2, 2), u"");
}

TEST(RecordTable, growingKeepsEveryRecordInPlace)
{
    RecordTable table;
    table.allocate(2, 2);
    table.write(1, 1, u"a");
    table.write(2, 1, u"b");
    table.write(1, 2, u"c");
    table.write(2, 2, u"d");
    table.resizeRecords(3);
    EXPECT_EQ(table.read(1, 1), u"a");
    EXPECT_EQ(table.read(2, 1), u"b");
    EXPECT_EQ(table.read(1, 2), u"c");
    EXPECT_EQ(table.read(2, 2), u"d");
    EXPECT_EQ(table.read(1, 3), u"");
    EXPECT_EQ(table.read(2, 3), u"");
    EXPECT_EQ(table.recordExtent(), 3);
}

TEST(RecordTable, eraseMovesLaterRecordsUpAndRefusesTheLastOne)
{
    RecordTable table;
    table.allocate(1, 4);
    for (int r = 1; r <= 4; ++r) {
        table.write(1, r, std::u16string(1, char16_t(u'0' + r)));
    }
    table.eraseRecord(2);
    ASSERT_EQ(table.recordExtent(), 3);
    EXPECT_EQ(table.read(1, 1), u"1");
    EXPECT_EQ(table.read(1, 2), u"3");
    EXPECT_EQ(table.read(1, 3), u"4");
    expectError(9, [&] { table.eraseRecord(4); });

    RecordTable single;
    single.allocate(2, 1);
    single.write(1, 1, u"keep");
    expectError(9, [&] { single.eraseRecord(1); });
    EXPECT_EQ(single.read(1, 1), u"keep");
}

TEST(RecordTable, eachThreadHasItsOwnSharedTable)
{
    sharedTable() = RecordTable{};
    sharedTable().allocate(2, 1);
    sharedTable().nFields = 2;
    RecordTable* mine = &sharedTable();

    Integer otherFields = -1;
    RecordTable* other = nullptr;
    std::thread worker([&] {
        otherFields = sharedTable().nFields;
        other = &sharedTable();
        sharedTable().nFields = 7;
    });
    worker.join();

    EXPECT_EQ(otherFields, 0);
    EXPECT_NE(other, mine);
    EXPECT_EQ(sharedTable().nFields, 2);
    EXPECT_EQ(&sharedTable(), mine);
    sharedTable() = RecordTable{};
}

} // namespace
} // namespace kardovia
