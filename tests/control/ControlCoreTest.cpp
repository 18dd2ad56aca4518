/*
 * Drives a control through creating tables, moving, reading fields and setting its caption, and
 * checks what each call leaves behind: position, label, table flags, events, notifications and
 * messages. openTable fills the table so that each cell names its place, field first: "2.3" is
 * field 2 of record 3. Tests that loop over cases put a fresh RecordTable in place before each
 * one, while the control itself carries on from case to case.
 */
#include "control/KardoNavigator_p.h"
#include "support/ControlFixture.h"

namespace kardovia::testing {
namespace {

using ControlCore = ControlTest;

TEST_F(ControlCore, startsAsPlacedOnAForm)
{
    EXPECT_EQ(kardo.CurrentPosition(), 1);
    EXPECT_EQ(kardo.Caption(), u"Запись № 1");
    EXPECT_FALSE(stateOf(kardo).tableOpen);
    EXPECT_FALSE(stateOf(kardo).tableNew);
    EXPECT_EQ(kardo.navigator().jumpText(), u"1");
    // The nine characters include the blank after the sign, which the label needs before it is
    // renumbered.
    EXPECT_EQ(RecordPrefix.size(), 9u);
}

TEST_F(ControlCore, newDbCreatesAnEmptyTableWithOneSlot)
{
    kardo.NewDB(3);
    EXPECT_EQ(kardo.CountFields(), 3);
    EXPECT_EQ(kardo.Count(), 0);
    EXPECT_TRUE(stateOf(kardo).tableNew);
    EXPECT_FALSE(stateOf(kardo).tableOpen);
    // Count is 0, yet record 1 can be read and holds empty text; record 2 is already out of range.
    EXPECT_EQ(kardo.Fields(1), Variant(u""));
    expectError(9, [&] { (void)table.read(1, 2); });
    kardo.MoveFirst();
    // Moving in a table that is new but not open raises no event.
    EXPECT_EQ(events, 0);
    EXPECT_EQ(kardo.CurrentPosition(), 1);
    EXPECT_TRUE(site.messages.empty());
}

TEST_F(ControlCore, newDbWithZeroFieldsShowsItsMessageAndKeepsTheTable)
{
    openTable(2, 3);
    kardo.NewDB(0);
    ASSERT_EQ(site.messages.size(), 1u);
    EXPECT_EQ(site.messages[0], (RecordingSite::Message{u"База данных не создана", 64, u"Ошибка!"}));
    EXPECT_EQ(kardo.Count(), 3);
    EXPECT_EQ(kardo.CountFields(), 2);
    EXPECT_TRUE(stateOf(kardo).tableOpen);
    // Reading a cell of the last record shows that the contents survived, not just the counts.
    kardo.MoveLast();
    EXPECT_EQ(kardo.Fields(2), Variant(u"2.3"));
}

TEST_F(ControlCore, newDbWithNegativeCountFailsBeforeAnythingChanges)
{
    openTable(2, 3);
    // A negative count raises an error, unlike 0, which shows a message and returns.
    expectError(9, [&] { kardo.NewDB(-1); });
    EXPECT_EQ(kardo.CountFields(), 2);
    EXPECT_EQ(kardo.Count(), 3);
    EXPECT_TRUE(stateOf(kardo).tableOpen);
    EXPECT_FALSE(stateOf(kardo).tableNew);
    EXPECT_EQ(kardo.Fields(1), Variant(u"1.1"));
}

TEST_F(ControlCore, newDbLeavesPositionLabelAndEventsAlone)
{
    openTable(1, 4);
    kardo.MoveLast();
    // Starts the count afresh, so that only an event from NewDB could show up below.
    events = 0;
    kardo.NewDB(2);
    // The position stays at 4 although the new table has no records, so it can lie outside the
    // table after NewDB.
    EXPECT_EQ(kardo.CurrentPosition(), 4);
    EXPECT_EQ(kardo.Caption(), u"Запись № 4");
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(site.notifications.empty());
}

TEST_F(ControlCore, currentPositionPutClampsLowThenHighAndNotifies)
{
    struct Case {
        int records;
        Integer put;
        Integer stored;
    };
    // The value is first raised to at least 1, then cut to the record count. With 5 records -3
    // becomes 1 and stays; with none, -4 becomes 1 and is then cut to 0. In the opposite order an
    // empty table would give 1.
    for (const Case c : {Case{5, 7, 5},
                         {5, -3, 1},
                         {5, 3, 3},
                         {5, 0, 1},
                         {0, 4, 0},
                         {0, -4, 0},
                         {5, kIntegerMax, 5},
                         {5, kIntegerMin, 1}}) {
        table = RecordTable{};
        openTable(1, c.records);
        kardo.setCurrentPosition(c.put);
        EXPECT_EQ(kardo.CurrentPosition(), c.stored) << c.records << " records, put " << c.put;
        // Exactly one notification and no event are expected on each pass, so openTable has to
        // leave both cleared.
        EXPECT_EQ(site.notifications, std::vector<std::u16string>{u"CurrentPosition"});
        EXPECT_EQ(events, 0);
    }
}

TEST_F(ControlCore, currentPositionPutNeedsNoOpenTableAndLeavesTheLabel)
{
    kardo.setCurrentPosition(3);
    EXPECT_EQ(kardo.CurrentPosition(), 0) << "no records: the upper clamp wins";
    // The caption still has the prefix, so a move would renumber it; assigning the position does
    // not.
    EXPECT_EQ(kardo.Caption(), u"Запись № 1");
}

TEST_F(ControlCore, fieldsReadsTheCurrentRecordWithinTheTable)
{
    openTable(3, 2);
    kardo.MoveLast();
    EXPECT_EQ(kardo.Fields(3), Variant(u"3.2"));
    expectError(9, [&] { (void)kardo.Fields(0); });
    expectError(9, [&] { (void)kardo.Fields(4); });
    // restoreProperties stores the position unchecked, which is how the test gets outside the two
    // records; setCurrentPosition would cut 9 to 2.
    kardo.restoreProperties(9, u"Запись № 1");
    expectError(9, [&] { (void)kardo.Fields(1); });
    kardo.restoreProperties(0, u"Запись № 1");
    expectError(9, [&] { (void)kardo.Fields(1); });
}

TEST_F(ControlCore, fieldsBeforeAnyTableIsOutOfRange)
{
    expectError(9, [&] { (void)kardo.Fields(1); });
}

TEST_F(ControlCore, captionPutSetsTheLabelAndNotifies)
{
    kardo.setCaption(u"Клиенты");
    EXPECT_EQ(kardo.Caption(), u"Клиенты");
    EXPECT_EQ(site.notifications, std::vector<std::u16string>{u"Caption"});
}

TEST_F(ControlCore, labelRenumbersOnlyWhileTheCaptionStartsWithThePrefix)
{
    struct Case {
        std::u16string caption;
        std::u16string after;
    };
    // Whatever follows the prefix is replaced whole, even if it is no number, and the bare prefix
    // counts as a match. Any other caption stays as it was set.
    const Case cases[] = {
        {u"Запись № 1", u"Запись № 3"}, {u"Запись № любая", u"Запись № 3"},
        {u"Запись № ", u"Запись № 3"},  {u"Клиенты", u"Клиенты"},
        {u"Запись №", u"Запись №"},     // eight characters never match
        {u"запись № 1", u"запись № 1"}, // the comparison is case-sensitive
        {u"Запись N 1", u"Запись N 1"}, {u"", u""},
    };
    for (const Case& c : cases) {
        table = RecordTable{};
        openTable(1, 5);
        kardo.setCaption(c.caption);
        // setCaption sends a notification of its own, which must be gone before the move is
        // checked for sending none.
        site.notifications.clear();
        Integer target = 3;
        kardo.MoveTo(target);
        EXPECT_EQ(kardo.Caption(), c.after) << toUtf8(c.caption);
        EXPECT_TRUE(site.notifications.empty()) << "the refresh sends no notification";
    }
}

TEST_F(ControlCore, restoredPropertiesAreAssignedDirectly)
{
    kardo.restoreProperties(9, u"Договоры");
    // With no table open, setCurrentPosition would have stored 0 here; the restored 9 is kept as
    // given.
    EXPECT_EQ(kardo.CurrentPosition(), 9);
    EXPECT_EQ(kardo.Caption(), u"Договоры");
    EXPECT_TRUE(site.notifications.empty());
}

// A view sees the label and the jump box as the control changes them.
TEST_F(ControlCore, viewObserverSeesLabelAndJumpText)
{
    struct View : ViewObserver {
        std::vector<std::u16string> labels, jumps;
        void labelTextChanged(const std::u16string& text) override { labels.push_back(text); }
        void jumpTextChanged(const std::u16string& text) override { jumps.push_back(text); }
    } view;
    openTable(1, 5);
    // Attached after the table is filled, so the lists hold only what the move and the caption
    // cause. Attaching does not report the current texts.
    kardo.navigator().setViewObserver(&view);
    Integer target = 4;
    kardo.MoveTo(target);
    kardo.setCaption(u"Свой");
    EXPECT_EQ(view.labels, (std::vector<std::u16string>{u"Запись № 4", u"Свой"}));
    // Only the move reaches the jump box; a new caption changes the label alone.
    EXPECT_EQ(view.jumps, std::vector<std::u16string>{u"4"});
    // The view is local to this test and ends before the fixture's control does, so the control
    // must not keep its address.
    kardo.navigator().setViewObserver(nullptr);
}

} // namespace
} // namespace kardovia::testing
