/*
 * Checks what controls share when they are made without a table of their own: controls on one
 * thread work on that thread's table, while flags and cursor stay with each control. One control
 * can therefore empty or shorten the table under another, whose cursor then points past the
 * records. The tests cause this with a second control, then look at edits, reads and saves through
 * the first. A control on another thread gets a separate table.
 */
#include "control/KardoNavigator_p.h"
#include "store/TableFileSupport.h"
#include "store/TableObserver.h"
#include "support/ControlFixture.h"

#include <filesystem>
#include <functional>
#include <thread>

namespace kardovia::testing {
namespace {

using SharedTable = SharedControlTest;

TEST_F(SharedTable, twoControlsOnOneThreadShareTheTableNotTheCursor)
{
    openTable(2, 3);
    kardo.MoveLast();
    RecordingSite otherSite;
    Kardo other(otherSite);
    EXPECT_EQ(other.Count(), 3);
    // The open flag is not needed for reading: this control never opened anything, yet it counts
    // the records and reads field 2 of record 1.
    EXPECT_FALSE(stateOf(other).tableOpen);
    EXPECT_EQ(other.CurrentPosition(), 1);
    EXPECT_EQ(other.Fields(2), Variant(u"2.1"));

    other.NewDB(4);
    EXPECT_EQ(kardo.CountFields(), 4);
    EXPECT_EQ(kardo.Count(), 0);
    EXPECT_TRUE(stateOf(kardo).tableOpen) << "the other control's flags are untouched";
    // The cursor still says 3 although no record is left, so a position must be checked against
    // the table when it is used.
    EXPECT_EQ(kardo.CurrentPosition(), 3);
}

TEST_F(SharedTable, theTableOutlivesTheControls)
{
    {
        RecordingSite transientSite;
        Kardo transient(transientSite);
        transient.NewDB(1);
        transient.AddEntries(u"kept");
    }
    EXPECT_EQ(kardo.Count(), 1);
    EXPECT_EQ(kardo.Fields(1), Variant(u"kept"));
}

// Counts the announcements of the thread's table while it is registered.
struct CountingObserver : TableObserver {
    // Registration lasts as long as the object. Copying is ruled out because a copy would
    // unregister itself without having registered.
    CountingObserver() { addTableObserver(*this); }
    ~CountingObserver() override { removeTableObserver(*this); }
    CountingObserver(const CountingObserver&) = delete;
    CountingObserver& operator=(const CountingObserver&) = delete;
    void tableChanged(const TableChange&) override { ++heard; }
    int heard = 0;
};

// A control whose record another control took away: an edit there fails with 9, changes
// nothing and announces nothing, and a save afterwards holds just what the table holds. A read
// past the table's end fails too; the slot a table without records keeps reads empty.
TEST_F(SharedTable, anEditOfARecordAnotherControlTookAwayFailsAndChangesNothing)
{
    struct Case {
        const char* how;
        Integer position;
        std::function<void(Kardo& other)> takeAway;
        Integer recordsLeft;
        const char* saved;
    };
    const Case cases[] = {
        {"a new table", 1, [](Kardo& other) { other.NewDB(2); }, 0, "2\r\n0\r\n"},
        {"the record deleted", 2,
         [](Kardo& other) {
             other.MoveLast();
             other.DeleteEntries();
         },
         1, "2\r\n1\r\n\"x\"\r\n\"y\"\r\n"},
    };
    const auto folder = std::filesystem::temp_directory_path() / "kardovia-taken-record";
    std::filesystem::create_directories(folder);
    for (const Case& c : cases) {
        sharedTable() = RecordTable{};
        RecordingSite otherSite;
        otherSite.answers = {MessageResult::Yes};
        Kardo other(otherSite);
        // Both controls call NewDB before either adds, since each needs its own new flag and a
        // later NewDB would wipe the records. Record 1 is then x, y and record 2 is z, w.
        kardo.NewDB(2);
        other.NewDB(2);
        kardo.AddEntries(u"x", u"y");
        other.AddEntries(u"z", u"w");
        // MoveTo can write to its argument, so it gets a variable instead of the constant case.
        Integer position = c.position;
        kardo.MoveTo(position);
        c.takeAway(other);
        events = 0;
        // Registered after the record was taken away, so that only the refused edit could be
        // heard.
        const CountingObserver observer;

        expectError(9, [&] { kardo.EditEntries(u"ghost", u"edit"); });
        EXPECT_EQ(kardo.Count(), c.recordsLeft) << c.how;
        EXPECT_EQ(events, 0) << c.how;
        EXPECT_EQ(observer.heard, 0) << c.how;
        // After NewDB position 1 still lies within the extent and reads empty, though the count is
        // 0. After the deletion position 2 exceeds an extent of 1 and the read fails.
        if (c.position <= sharedTable().recordExtent()) {
            EXPECT_EQ(kardo.Fields(1), Variant(u"")) << c.how;
        } else {
            expectError(9, [&] { (void)kardo.Fields(1); });
        }
        const auto file = folder / "saved.txt";
        kardo.SaveDB(pathText(file), false);
        EXPECT_EQ(readBytes(file), c.saved) << c.how;
    }
    std::filesystem::remove_all(folder);
}

TEST_F(SharedTable, aControlOnAnotherThreadHasItsOwnTable)
{
    openTable(2, 3);
    // No count is ever -1, so a worker that did not get as far as storing its results would show.
    Integer otherCount = -1;
    Integer otherFields = -1;
    std::thread worker([&] {
        RecordingSite workerSite;
        Kardo control(workerSite);
        otherCount = control.Count();
        otherFields = control.CountFields();
        control.NewDB(5);
        control.AddEntries(1, 2, 3, 4, 5);
    });
    // The results may be read only after the join, which also makes sure the worker's NewDB(5) is
    // done before this thread's table is checked.
    worker.join();
    EXPECT_EQ(otherCount, 0);
    EXPECT_EQ(otherFields, 0);
    EXPECT_EQ(kardo.Count(), 3);
    EXPECT_EQ(kardo.CountFields(), 2);
}

} // namespace
} // namespace kardovia::testing
