/*
 * Pins the grid export down as an ordered series of cursor puts and grid writes. The export reads
 * the table by moving CurrentPosition: it puts 1, sizes the grid, blanks column 0, then fills the
 * grid column by column, advancing the cursor after each cell and returning it to 1 after each
 * column. Last it puts the saved position back and writes » in that row. Some tests compare the
 * whole log of writes, others the finished grid, and the failure tests check how far a run got and
 * where it left the cursor.
 */
#include "control/GridExport_p.h"
#include "control/GridFixtures.h"
#include "control/KardoNavigator_p.h"
#include "support/ControlFixture.h"

#include <gmock/gmock.h>

namespace kardovia::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class GridExport : public ControlTest {
  protected:
    // Exports into a grid that stores the cells, starting from the given cursor.
    void exportFrom(Integer position)
    {
        // restoreProperties stores the position unclamped, so a case can start outside the table.
        // Handing back the current caption keeps the label unchanged.
        kardo.restoreProperties(position, kardo.Caption());
        // Notifications from the setup are dropped here, so later counts cover the export alone.
        site.notifications.clear();
        kardo.OperationWithFlexGrid(&grid);
    }

    // Column 0 from row 0 down to row `last`.
    [[nodiscard]] std::vector<std::u16string> markerColumn(int last) const
    {
        std::vector<std::u16string> column;
        for (int r = 0; r <= last; ++r) {
            column.push_back(grid.at(r, 0));
        }
        return column;
    }

    StoredGrid grid;
};

TEST_F(GridExport, oneFieldOneRecordMakesExactlyTheseWritesAndPuts)
{
    openTable(1, 1);
    CallLog log;
    RecordingGrid recording(log);
    // The export runs against this wrapper so that its puts land in the same log as the grid
    // writes. Called directly on kardo, it would leave only the writes there.
    RecordingControl control(kardo, log);
    const std::u16string caption = kardo.Caption();

    exportToGrid(control, &recording);

    // The put of 2 after the only cell is stored as 1, because a put clamps to the record count.
    // The next put of 1 ends the column, and the last one restores the saved position.
    EXPECT_THAT(log, ElementsAre("put 1=1", "Cols 2", "Rows 2",           //
                                 "col 0", "row 0", "Text ",               //
                                 "col 0", "row 1", "Text ",               //
                                 "col 1", "row 1", "Text 1.1", "put 2=1", //
                                 "put 1=1", "put 1=1",                    //
                                 "row 1", "col 0", "Text »"));
    // Four puts give four notifications although the position is 1 throughout: a put notifies even
    // when the value stays the same.
    EXPECT_THAT(site.notifications,
                ElementsAre(u"CurrentPosition", u"CurrentPosition", u"CurrentPosition", u"CurrentPosition"));
    EXPECT_EQ(events, 0);
    EXPECT_EQ(kardo.Caption(), caption);
    EXPECT_EQ(kardo.navigator().jumpText(), u"1");
}

TEST_F(GridExport, twoFieldsThreeRecordsFillTheGridAndMarkTheCursor)
{
    openTable(2, 3);
    // Headings set beforehand by the grid's owner. The export writes to row 0 only in column 0, so
    // they must survive.
    grid.cells[{0, 1}] = u"Имя";
    grid.cells[{0, 2}] = u"Город";
    exportFrom(2);

    EXPECT_EQ(grid.cols, 3);
    EXPECT_EQ(grid.rows, 4);
    EXPECT_THAT(markerColumn(3), ElementsAre(u"", u"", u"»", u""));
    for (int r = 1; r <= 3; ++r) {
        for (int f = 1; f <= 2; ++f) {
            EXPECT_EQ(grid.at(r, f), u16(f) + u"." + u16(r)) << "row " << r << ", column " << f;
        }
    }
    EXPECT_EQ(grid.at(0, 1), u"Имя");
    EXPECT_EQ(grid.at(0, 2), u"Город");
    EXPECT_EQ(grid.row, 2);
    EXPECT_EQ(grid.col, 0);
    EXPECT_EQ(kardo.CurrentPosition(), 2);
    EXPECT_EQ(events, 0);
    // n x m + n + 2 puts, each with its notification; 4 (m + 1) + n x m + 1 texts.
    EXPECT_EQ(site.notifications.size(), 2u * 3 + 2 + 2);
    EXPECT_EQ(grid.textWrites, 4 + 6 + 1);
}

TEST_F(GridExport, writesGoOutColumnByColumnEachCellAsColRowText)
{
    openTable(2, 2);
    CallLog log;
    RecordingGrid recording(log);
    kardo.OperationWithFlexGrid(&recording);

    // Cuts out the field cells: 2 size writes and 9 blanking writes (3 rows of col, row, Text)
    // come before them, and the 3 marker writes after.
    const std::vector<std::string> cells(log.begin() + 2 + 9, log.end() - 3);
    EXPECT_THAT(cells, ElementsAreArray({"col 1", "row 1", "Text 1.1", "col 1", "row 2", "Text 1.2", //
                                         "col 2", "row 1", "Text 2.1", "col 2", "row 2", "Text 2.2"}));
    // For 2 fields and 2 records this is 9 blanking writes, 12 cell writes, and 5 for the two
    // sizes and the marker, 26 in all.
    EXPECT_EQ(log.size(), 3u * 3 + 3u * 2 * 2 + 5);
}

TEST_F(GridExport, cursorPositionAfterwardsIsTheSavedOneClamped)
{
    struct Case {
        const char* name;
        int fields;
        int records; // -1: a table created by NewDB and never given a record; -2: no table at all
        Integer before;
        Integer after;
        Integer cols;
        Integer rows;
    };
    // The grid gets one column and one row more than the table has fields and records. The
    // restored position goes through the clamping put: 9 of 3 becomes 3, -5 becomes 1, and with no
    // records the upper bound wins and gives 0, so the marker lands in row 0.
    const Case cases[] = {
        {"on a record", 2, 3, 2, 2, 3, 4},
        {"beyond the table", 1, 3, 9, 3, 2, 4},
        {"below the table", 1, 3, -5, 1, 2, 4},
        {"empty table after NewDB", 3, -1, 1, 0, 4, 1},
        {"no table ever created", 0, -2, 1, 0, 1, 1},
    };
    for (const Case& c : cases) {
        table = RecordTable{};
        grid = StoredGrid{};
        if (c.records == -1) {
            kardo.NewDB(Integer(c.fields));
        } else if (c.records >= 0) {
            openTable(Integer(c.fields), c.records);
        }
        // A caption that fits none of the positions, so a refresh of the label during the export
        // would show.
        kardo.restoreProperties(c.before, u"Запись № 7");
        exportFrom(c.before);

        EXPECT_EQ(kardo.CurrentPosition(), c.after) << c.name;
        EXPECT_EQ(grid.cols, c.cols) << c.name;
        EXPECT_EQ(grid.rows, c.rows) << c.name;
        EXPECT_EQ(grid.row, c.after) << c.name;
        EXPECT_EQ(grid.col, 0) << c.name;
        EXPECT_EQ(grid.at(c.after, 0), u"»") << c.name;
        EXPECT_EQ(kardo.Caption(), u"Запись № 7") << c.name << ": the label is not refreshed";
        EXPECT_EQ(events, 0) << c.name;
    }
}

TEST_F(GridExport, emptyTableBlanksRowZeroBeforeMarkingIt)
{
    // With no records the marker row is the blanked row 0. The same cell is written twice, and the
    // blank has to come first or it would wipe the marker.
    kardo.NewDB(3);
    CallLog log;
    RecordingGrid recording(log);
    kardo.OperationWithFlexGrid(&recording);
    EXPECT_THAT(log, ElementsAre("Cols 4", "Rows 1", "col 0", "row 0", "Text ", "row 0", "col 0", "Text »"));
}

TEST_F(GridExport, exportsTheSharedTableWhateverTheFlags)
{
    // A second control fills the table that both share. The open and new flags belong to each
    // control, so kardo's stay false; navigation would be refused there, but the export goes by
    // the table's counts.
    RecordingSite otherSite;
    Kardo loader(otherSite, table);
    loader.NewDB(1);
    loader.AddEntries(u"first");
    loader.AddEntries(u"second");
    ASSERT_FALSE(stateOf(kardo).tableOpen);
    ASSERT_FALSE(stateOf(kardo).tableNew);

    exportFrom(1);
    EXPECT_EQ(grid.rows, 3);
    EXPECT_EQ(grid.at(1, 1), u"first");
    EXPECT_EQ(grid.at(2, 1), u"second");
}

TEST_F(GridExport, secondExportLeavesOnlyTheNewMarkerInItsRange)
{
    // The first export marks row 4. After the shrink to 3 records the second one blanks rows 0 to
    // 3 only, so the old marker in row 4 stays in the stored cells.
    openTable(1, 4);
    exportFrom(4);
    ASSERT_EQ(grid.at(4, 0), u"»");
    table.setCounts(table.fields(), 3); // the table shrank between the exports
    exportFrom(1);
    EXPECT_THAT(markerColumn(3), ElementsAre(u"", u"»", u"", u""));
    EXPECT_EQ(grid.at(4, 0), u"»") << "row 4 lies outside the second export";
}

TEST_F(GridExport, missingGridFailsAtTheFirstWriteAfterTheFirstPut)
{
    // The cursor starts on 3 so that the first put, to 1, is visible. The grid is touched only
    // after that put, hence one notification and a position that is not restored.
    openTable(2, 3);
    kardo.restoreProperties(3, kardo.Caption());
    expectError(424, [&] { kardo.OperationWithFlexGrid(nullptr); });
    EXPECT_EQ(kardo.CurrentPosition(), 1);
    EXPECT_THAT(site.notifications, ElementsAre(u"CurrentPosition"));
    EXPECT_EQ(events, 0);
}

TEST_F(GridExport, aRefusedWriteEndsTheExportWithWhatWasWrittenLeftInPlace)
{
    openTable(1, 3);
    kardo.restoreProperties(3, kardo.Caption());
    CallLog log;
    RecordingGrid recording(log);
    // Write 20: 2 sizes, 4 blanked rows of 3 writes, 3 writes for record 1, then col, row and Text
    // for record 2. The refused write is not logged, so 19 entries remain.
    recording.failAt = 2 + 3 * 4 + 3 + 3; // the Text of record 2
    expectError(int(ErrorNumber::InvalidProcedureCall), [&] { kardo.OperationWithFlexGrid(&recording); });
    ASSERT_EQ(log.size(), 19u);
    EXPECT_EQ(log.back(), "row 2");
    EXPECT_EQ(kardo.CurrentPosition(), 2) << "the last put stays; the saved position is not put back";
}

TEST_F(GridExport, countsAtTheIntegerLimitOverflowBeforeTheirWrite)
{
    struct Case {
        const char* name;
        int fields;
        int records;
        std::vector<std::string> written;
    };
    // The grid needs one more than each count, and 32767 + 1 does not fit an Integer. Columns are
    // computed first, so too many fields stop the export before any write, while too many records
    // still let Cols through.
    const Case cases[] = {
        {"32767 fields", kIntegerMax, 1, {}},
        {"32767 records", 1, kIntegerMax, {"Cols 2"}},
    };
    for (const Case& c : cases) {
        table = RecordTable{};
        table.allocate(c.fields, c.records);
        table.setCounts(Integer(c.fields), Integer(c.records));
        kardo.restoreProperties(5, kardo.Caption());
        CallLog log;
        RecordingGrid recording(log);
        expectError(6, [&] { kardo.OperationWithFlexGrid(&recording); });
        EXPECT_EQ(log, c.written) << c.name;
        EXPECT_EQ(kardo.CurrentPosition(), 1) << c.name;
    }
}

} // namespace
} // namespace kardovia::testing
