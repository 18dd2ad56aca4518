/*
 * Checks the table that programs use without a control: reading and writing the file, its size
 * limits, and what is left after a failure. Failures carry the same error numbers as the
 * control's. Files live in the fixture's temporary folder and are compared byte by byte, so a
 * change in quoting, line ends or code page shows.
 */
#include <kardovia/StandaloneTable.h>

#include "store/TableFileSupport.h"

#include <string>
#include <vector>

namespace kardovia::testing {
namespace {

// A table of its own reads and writes the file as the control does, and the thread's shared
// table never sees it.
class StandaloneTableTest : public TemporaryFolderTest {};

TEST_F(StandaloneTableTest, readsWritesTheSameBytesAndLeavesTheSharedTableAlone)
{
    // Three fields, unlike the two in the file, so a read that reached the shared table would show
    // below.
    sharedTable().makeNew(3);
    // The field count, the record count, then the cells record by record, each quoted on its own
    // line. The comma inside the last cell does not split it.
    const std::string bytes = "2\r\n2\r\n\"\xC8\xE2\xE0\xED\xEE\xE2\"\r\n\"1\"\r\n\"\"\r\n\"a,b\"\r\n";
    writeBytes(folder / "in.txt", bytes);

    const StandaloneTable table = StandaloneTable::read(pathText(folder / "in.txt"));
    EXPECT_EQ(table.fields(), 2);
    EXPECT_EQ(table.records(), 2);
    EXPECT_EQ(table.cell(1, 1), u"Иванов");
    EXPECT_EQ(table.cell(2, 2), u"a,b");
    table.write(pathText(folder / "out.txt"));
    EXPECT_EQ(readBytes(folder / "out.txt"), bytes);

    EXPECT_EQ(sharedTable().fields(), 3);
    EXPECT_EQ(sharedTable().records(), 0);
}

TEST_F(StandaloneTableTest, refusesWhatTheFileCannotHold)
{
    // Counts end at 32767, the greatest 16-bit Integer: one more is error 6, while no fields at
    // all is error 9.
    expectError(6, [] { StandaloneTable table(32768); });
    expectError(9, [] { StandaloneTable table(0); });

    StandaloneTable wide(32767);
    EXPECT_EQ(wide.fields(), 32767);

    StandaloneTable table(1);
    const std::vector<std::u16string> record{u"x"};
    expectError(9, [&] { table.appendRecord(std::vector<std::u16string>{u"x", u"y"}); });
    EXPECT_EQ(table.records(), 0);
    // Fills the table to the limit, so the next append fails on the count and not on its values.
    for (int r = 1; r <= 32767; ++r) {
        table.appendRecord(record);
    }
    expectError(6, [&] { table.appendRecord(record); });
    EXPECT_EQ(table.records(), 32767);
    expectError(9, [&] { (void)table.cell(1, 32768); });
    expectError(9, [&] { (void)table.cell(2, 1); });
}

TEST_F(StandaloneTableTest, aCellOutsideTheCodePageLeavesTheFileUntouched)
{
    writeBytes(folder / "out.txt", "old");
    StandaloneTable table(2);
    table.appendRecord(std::vector<std::u16string>{u"a", u"b"});
    // The cell that cannot be encoded comes last, so a writer that stored cells as it went would
    // already have overwritten the old file.
    table.appendRecord(std::vector<std::u16string>{u"c", u"日本"});
    try {
        table.write(pathText(folder / "out.txt"));
        ADD_FAILURE() << "a cell outside code page 1251 was written";
    } catch (const Error& error) {
        EXPECT_EQ(error.number(), 5);
        EXPECT_NE(error.description().find(u"Поле 2 записи 2"), std::u16string::npos) << toUtf8(error.description());
    }
    EXPECT_EQ(readBytes(folder / "out.txt"), "old");
    // A failed write must not leave a temporary file beside the target either.
    EXPECT_EQ(namesInFolder(), std::vector<std::string>{"out.txt"});
}

TEST_F(StandaloneTableTest, readErrorsAreTheControlsOwn)
{
    expectError(53, [&] { (void)StandaloneTable::read(pathText(folder / "missing.txt")); });
    // One field and two records promise two cells, but the file ends after the first, which gives
    // 62. In the next file the field count is no number, which gives 13.
    writeBytes(folder / "short.txt", "1\r\n2\r\n\"a\"\r\n");
    expectError(62, [&] { (void)StandaloneTable::read(pathText(folder / "short.txt")); });
    writeBytes(folder / "counts.txt", "x\r\n2\r\n");
    expectError(13, [&] { (void)StandaloneTable::read(pathText(folder / "counts.txt")); });
}

TEST_F(StandaloneTableTest, aTableMovedFromIsEmpty)
{
    StandaloneTable table(2);
    StandaloneTable taken = std::move(table);
    EXPECT_EQ(taken.fields(), 2);
    EXPECT_EQ(table.fields(), 0); // NOLINT(bugprone-use-after-move): what a moved-from table is
    EXPECT_EQ(table.records(), 0);
    // With no fields left there is nothing to write, so the write is refused with 9, like a table
    // of 0 fields.
    expectError(9, [&] { table.write(pathText(folder / "none.txt")); });
}

} // namespace
} // namespace kardovia::testing
