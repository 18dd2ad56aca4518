/*
 * Exercises the in-memory table on its own, without files: cells are addressed as field then
 * record, both from 1, and an address outside the allocated extent raises error 9. The extent, set
 * by allocating or resizing, is separate from the field and record counts, which callers set
 * themselves, so many cases call setCounts straight after allocate. Besides the plain reads and
 * writes, the cases cover what happens to stored text when cells are replaced, records move, and
 * tables are copied, moved or built over a given buffer. The last case checks the table that each
 * thread reaches through sharedTable.
 */
#include "store/RecordTable_p.h"

#include "support/ExpectError.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <thread>
#include <vector>

namespace kardovia {
namespace {

using testing::expectError;

TEST(RecordTable, startsWithNoCellsAndZeroCounts)
{
    RecordTable table;
    EXPECT_EQ(table.fields(), 0);
    EXPECT_EQ(table.records(), 0);
    expectError(9, [&] { (void)table.read(1, 1); });
    expectError(9, [&] { table.write(1, 1, u"x"); });
}

TEST(RecordTable, allocateCreatesEmptyCellsInsideTheExtentOnly)
{
    RecordTable table;
    table.allocate(3, 1);
    EXPECT_EQ(table.read(1, 1), u"");
    EXPECT_EQ(table.read(3, 1), u"");
    // With three fields and one record, each of these four addresses is just outside on one side:
    // record 2, field 4, field 0 and record 0.
    expectError(9, [&] { (void)table.read(1, 2); });
    expectError(9, [&] { (void)table.read(4, 1); });
    expectError(9, [&] { (void)table.read(0, 1); });
    expectError(9, [&] { (void)table.read(1, 0); });
    EXPECT_EQ(table.fields(), 0) << "the table leaves its counts to the callers";
}

TEST(RecordTable, allocateRefusesCountsBelowOne)
{
    // Each pair breaks the rule in one count only, zero or negative, so neither check can hide
    // behind the other.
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
    // The extent stays the same on purpose: even an allocation that needs no other size must not
    // let the old text show.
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
    table.setCounts(1, 4);
    for (int r = 1; r <= 4; ++r) {
        table.write(1, r, std::u16string(1, char16_t(u'0' + r)));
    }
    table.removeRecord(2);
    ASSERT_EQ(table.recordExtent(), 3);
    EXPECT_EQ(table.read(1, 1), u"1");
    EXPECT_EQ(table.read(1, 2), u"3");
    EXPECT_EQ(table.read(1, 3), u"4");
    // Three records remain, so the number that was valid before the removal is now out of range.
    expectError(9, [&] { table.removeRecord(4); });

    RecordTable single;
    single.allocate(2, 1);
    single.setCounts(2, 1);
    single.write(1, 1, u"keep");
    // A table keeps at least one record: removing the only one is refused and its text stays.
    expectError(9, [&] { single.removeRecord(1); });
    EXPECT_EQ(single.read(1, 1), u"keep");
}

TEST(RecordTable, appendAndOverwriteWriteAWholeRecordOrNothing)
{
    RecordTable table;
    table.allocate(2, 1);
    // One record is allocated but none is counted, so the first append fills the cells already
    // there and only the second has to extend the table.
    table.setCounts(2, 0);
    const std::vector<std::u16string> first{u"a", u"b"};
    const std::vector<std::u16string> second{u"c", u"d"};
    table.appendRecord(first);
    table.appendRecord(second);
    EXPECT_EQ(table.records(), 2);
    EXPECT_EQ(table.read(2, 2), u"d");

    table.overwriteRecord(1, second);
    EXPECT_EQ(table.read(1, 1), u"c");
    expectError(9, [&] { table.overwriteRecord(3, first); });
    expectError(9, [&] { table.overwriteRecord(0, first); });
    EXPECT_EQ(table.read(1, 2), u"c") << "a refused overwrite writes no cell";

    table.setCounts(table.fields(), kIntegerMax); // the count alone decides; the cells are not looked at first
    expectError(6, [&] { table.appendRecord(first); });
    EXPECT_EQ(table.records(), kIntegerMax);
    EXPECT_EQ(table.recordExtent(), 2);
}

TEST(RecordTable, aCellsOwnTextCanBeWrittenIntoItselfOrAnotherCell)
{
    RecordTable table;
    table.allocate(3, 1);
    table.write(1, 1, u"abc");
    table.write(2, 1, table.read(1, 1));
    // The new text is taken from the very cell being replaced, so it must survive the write: "abc"
    // from its second character on gives "bc". Cell 2, filled from the same text before, must
    // still hold "abc".
    table.write(1, 1, table.read(1, 1).substr(1));
    table.write(3, 1, table.read(2, 1));
    EXPECT_EQ(table.read(1, 1), u"bc");
    EXPECT_EQ(table.read(2, 1), u"abc");
    EXPECT_EQ(table.read(3, 1), u"abc");
}

// Enough replaced text that the unused stretches are squeezed out many times over, with
// records removed and cut off in between.
TEST(RecordTable, textsSurviveBeingReplacedAndRemovedManyTimes)
{
    constexpr int kFields = 3;
    int records = 40;
    RecordTable table;
    table.allocate(kFields, records);
    table.setCounts(kFields, static_cast<Integer>(records));
    // Mirrors the table record by record: field f of record r is at (r - 1) * 3 + f - 1, so field
    // 2 of record 3 is at 7.
    std::vector<std::u16string> expected(static_cast<std::size_t>(kFields * records));
    const auto check = [&] {
        for (int r = 1; r <= records; ++r) {
            for (int f = 1; f <= kFields; ++f) {
                ASSERT_EQ(table.read(f, r), expected[static_cast<std::size_t>((r - 1) * kFields + f - 1)])
                    << "field " << f << ", record " << r;
            }
        }
    };
    // Lengths run from 0 to 96, so empty texts occur too. For i = 100 and 40 records, field 2 of
    // record 21 gets three characters.
    for (int i = 0; i < 6000; ++i) {
        const int field = i % kFields + 1;
        const int record = i * 7 % records + 1;
        std::u16string text(static_cast<std::size_t>(i % 97), char16_t(u'А' + i % 32));
        table.write(field, record, text);
        expected[static_cast<std::size_t>((record - 1) * kFields + field - 1)] = std::move(text);
        // True four times, at i = 1499, 2999, 4499 and 5999, taking the table from 40 records to
        // 36. The count must drop before check, which reads it by reference.
        if (i % 1500 == 1499) {
            table.removeRecord(2);
            expected.erase(expected.begin() + kFields, expected.begin() + 2 * kFields);
            --records;
            check();
        }
    }
    // Cuts the last ten records off, 36 to 26, so the mirror loses its tail of 30 texts.
    table.resizeRecords(records - 10);
    records -= 10;
    expected.resize(static_cast<std::size_t>(kFields * records));
    check();
}

TEST(RecordTable, aCopyHasTextsOfItsOwn)
{
    RecordTable table;
    table.allocate(2, 2);
    table.setCounts(2, 2);
    table.write(1, 1, u"first");
    table.write(1, 1, u"replaced");
    table.write(2, 2, u"last");

    RecordTable copy = table;
    copy.write(1, 1, u"changed in the copy");
    EXPECT_EQ(table.read(1, 1), u"replaced");
    EXPECT_EQ(copy.read(2, 2), u"last");
    EXPECT_EQ(copy.read(2, 1), u"");
    EXPECT_EQ(copy.fields(), 2);

    // Assigns over a table that already holds texts, which must all give way to the copy's.
    table = copy;
    EXPECT_EQ(table.read(1, 1), u"changed in the copy");
    EXPECT_EQ(table.read(2, 2), u"last");
}

TEST(RecordTable, aTableMovedFromIsLeftEmptyAndOwnsNothingOfTheOther)
{
    RecordTable source;
    source.allocate(1, 2);
    source.setCounts(1, source.records());
    source.write(1, 1, u"first");
    RecordTable target;
    target = std::move(source);
    EXPECT_EQ(source.fields(), 0);
    EXPECT_EQ(source.fieldExtent(), 0);
    expectError(9, [&] { (void)source.read(1, 1); });

    // The emptied table must be usable again. Both tables are then written in turn, so a text
    // buffer still shared between them would show up as one text overwriting the other.
    source.allocate(1, 2);
    source.write(1, 1, u"BBBBB");
    target.write(1, 2, u"AAAAA");
    EXPECT_EQ(source.read(1, 1), u"BBBBB");
    EXPECT_EQ(target.read(1, 1), u"first");
    EXPECT_EQ(target.read(1, 2), u"AAAAA");

    RecordTable constructed(std::move(target));
    EXPECT_EQ(constructed.read(1, 2), u"AAAAA");
    EXPECT_EQ(target.recordExtent(), 0);
}

TEST(RecordTable, cellsTakeStretchesOfATextItIsGiven)
{
    RecordTable table;
    auto text = std::make_unique<char16_t[]>(6);
    std::u16string_view(u"abcdef").copy(text.get(), 6);
    table.allocateOver(2, 2, std::move(text), 6);
    // Cells are numbered here from 0, record by record, so cell 1 is field 2 of record 1 and cell
    // 2 is field 1 of record 2. The other arguments are the start and length of the stretch: 1 and
    // 3 pick "bcd" out of "abcdef".
    table.placeText(0, 1, 3);
    table.placeText(1, 4, 0);
    table.placeText(2, 0, 0);
    table.placeText(3, 0, 6);
    // 9 is the sum of the lengths placed, 3 + 0 + 0 + 6, and exceeds the 6 characters of the text
    // because the stretches of cells 0 and 3 overlap.
    table.endPlacing(9);
    EXPECT_EQ(table.read(1, 1), u"bcd");
    EXPECT_EQ(table.read(2, 1), u"");
    EXPECT_EQ(table.read(1, 2), u"");
    EXPECT_EQ(table.read(2, 2), u"abcdef");
}

TEST(RecordTable, eachThreadHasItsOwnSharedTable)
{
    // The table outlives a single test on this thread, so it is emptied here and again at the end.
    sharedTable() = RecordTable{};
    sharedTable().allocate(2, 1);
    sharedTable().setCounts(2, sharedTable().records());
    RecordTable* mine = &sharedTable();

    // Starts at -1 so that the 0 expected below can only have come from the worker.
    Integer otherFields = -1;
    RecordTable* other = nullptr;
    std::thread worker([&] {
        otherFields = sharedTable().fields();
        other = &sharedTable();
        sharedTable().setCounts(7, sharedTable().records());
    });
    worker.join();

    EXPECT_EQ(otherFields, 0);
    EXPECT_NE(other, mine);
    EXPECT_EQ(sharedTable().fields(), 2);
    EXPECT_EQ(&sharedTable(), mine);
    sharedTable() = RecordTable{};
}

} // namespace
} // namespace kardovia
