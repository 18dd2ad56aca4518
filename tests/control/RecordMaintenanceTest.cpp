/*
 * Checks how the control adds, edits and deletes records, and what stays as it was when a call is
 * refused. The tests bring a control to some state with NewDB, openTable or restoreProperties,
 * make the call, then compare cells, cursor, flags, event count and the messages the site
 * recorded. An open flag and a new flag in the control decide which calls get through. A refusal
 * is silent, shows a message, or raises an error number: 9 for a record that cannot be reached or
 * removed, 94 for a value without text.
 */
#include "control/KardoNavigator_p.h"
#include "support/ControlFixture.h"

namespace kardovia::testing {
namespace {

using RecordMaintenance = ControlTest;

const RecordingSite::Message kNotAdded{u"Указаны не все поля!\r\nЗапись не добавлена!", 48, u"Ошибка!"};
const RecordingSite::Message kNotEdited{u"Указаны не все поля!\r\nЗапись не редактирована!", 48, u"Ошибка!"};
const RecordingSite::Message kConfirmDelete{u"Вы хотите удалить текущую запись?", 292, u"Удаление"};

// Reads one field down the counted records. Both indexes start at 1 and the field comes first, so
// read(2, 1) is field 2 of record 1.
std::vector<std::u16string> column(const RecordTable& table, int field)
{
    std::vector<std::u16string> texts;
    for (int r = 1; r <= table.records(); ++r) {
        texts.emplace_back(table.read(field, r));
    }
    return texts;
}

TEST_F(RecordMaintenance, addEntriesAppendsWithoutMovingTheCursor)
{
    kardo.NewDB(2);
    kardo.AddEntries(u"Иванов", 42);
    EXPECT_EQ(kardo.Count(), 1);
    EXPECT_TRUE(stateOf(kardo).tableOpen);
    EXPECT_FALSE(stateOf(kardo).tableNew);
    // NewDB raises nothing, so the single event belongs to the first AddEntries.
    EXPECT_EQ(events, 1);
    EXPECT_EQ(kardo.CurrentPosition(), 1);
    EXPECT_EQ(table.read(1, 1), u"Иванов");
    EXPECT_EQ(table.read(2, 1), u"42");

    kardo.AddEntries(true, 2.5);
    EXPECT_EQ(kardo.Count(), 2);
    EXPECT_EQ(kardo.CurrentPosition(), 1);
    EXPECT_EQ(kardo.Caption(), u"Запись № 1");
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(column(table, 1), (std::vector<std::u16string>{u"Иванов", u"True"}));
    EXPECT_EQ(column(table, 2), (std::vector<std::u16string>{u"42", u"2.5"}));
    EXPECT_TRUE(site.messages.empty());
}

TEST_F(RecordMaintenance, addEntriesRaisesTheEventBeforeTheTableOpens)
{
    kardo.NewDB(1);
    // Starts as true so that a handler that never ran would fail the check below.
    bool openDuringEvent = true;
    kardo.connectChangePosition([&] {
        openDuringEvent = stateOf(kardo).tableOpen;
        kardo.MoveLast(); // refused: the table is not open yet
    });
    kardo.AddEntries(u"a");
    EXPECT_FALSE(openDuringEvent);
    EXPECT_EQ(kardo.CurrentPosition(), 1);
    // With one record a move to the last would also end on position 1, so the position alone
    // cannot show that the nested MoveLast was refused. The count shows it, as no second event
    // followed.
    EXPECT_EQ(events, 1);
}

TEST_F(RecordMaintenance, wrongNumberOfValuesShowsTheMessageAndChangesNothing)
{
    // openTable fills each cell with its field and record numbers, so the one record here holds
    // 1.1 and 2.1. Three values, one value and no values all miss the two fields.
    openTable(2, 1);
    kardo.AddEntries(u"a", u"b", u"c");
    kardo.AddEntries();
    kardo.EditEntries(u"a");
    kardo.EditEntries();
    EXPECT_EQ(site.messages, (std::vector{kNotAdded, kNotAdded, kNotEdited, kNotEdited}));
    EXPECT_EQ(kardo.Count(), 1);
    EXPECT_EQ(column(table, 1), std::vector<std::u16string>{u"1.1"});
    EXPECT_EQ(events, 0);
}

TEST_F(RecordMaintenance, guardsRefuseSilently)
{
    // No NewDB came first, so both flags are false. The flags are tested before the number of
    // values, otherwise the mismatch would show a message.
    kardo.AddEntries(u"a");
    kardo.EditEntries(u"a");
    kardo.DeleteEntries();
    EXPECT_TRUE(site.messages.empty()) << "DeleteEntries without an open table asks nothing";
    EXPECT_EQ(events, 0);
    EXPECT_EQ(kardo.Count(), 0);

    // The table is now new but not open. That is enough for AddEntries, while EditEntries and
    // DeleteEntries still return without a word.
    kardo.NewDB(1);
    kardo.EditEntries(u"a");
    kardo.DeleteEntries();
    EXPECT_TRUE(site.messages.empty());
    EXPECT_EQ(kardo.Count(), 0);
}

TEST_F(RecordMaintenance, flagTransitions)
{
    struct Case {
        const char* operation;
        std::function<void(Kardo&)> run;
        bool open;
        bool isNew;
    };
    const Case cases[] = {
        {"new control", [](Kardo&) {}, false, false},
        {"NewDB(2)", [](Kardo& k) { k.NewDB(2); }, false, true},
        {"NewDB(2), AddEntries",
         [](Kardo& k) {
             k.NewDB(2);
             k.AddEntries(u"a", u"b");
         },
         true, false},
        {"NewDB(2), refused AddEntries",
         [](Kardo& k) {
             // A refused add must keep the new flag, or the caller could not repeat the call with
             // the right number of values.
             k.NewDB(2);
             k.AddEntries(u"a");
         },
         false, true},
        {"open, NewDB(0)",
         [](Kardo& k) {
             // Zero fields make no new table, so the open one keeps its flags. NewDB(3) in the
             // next case does replace it and closes it until a record is added.
             k.NewDB(2);
             k.AddEntries(u"a", u"b");
             k.NewDB(0);
         },
         true, false},
        {"open, NewDB(3)",
         [](Kardo& k) {
             k.NewDB(2);
             k.AddEntries(u"a", u"b");
             k.NewDB(3);
         },
         false, true},
        {"open, EditEntries",
         [](Kardo& k) {
             k.NewDB(1);
             k.AddEntries(u"a");
             k.EditEntries(u"b");
         },
         true, false},
        {"open, navigation",
         [](Kardo& k) {
             k.NewDB(1);
             k.AddEntries(u"a");
             k.MoveLast();
         },
         true, false},
        {"finishAddDialog",
         [](Kardo& k) {
             // Finishing the add dialog opens a new table just as AddEntries does. Finishing the
             // edit dialog, in the case after, leaves both flags alone.
             k.NewDB(1);
             k.navigator().finishAdd();
         },
         true, false},
        {"finishEditDialog",
         [](Kardo& k) {
             k.NewDB(1);
             k.navigator().finishEdit();
         },
         false, true},
    };
    for (const Case& c : cases) {
        // The flags belong to the control and the cells to the table, so both start afresh or one
        // case would leak into the next.
        table = RecordTable{};
        Kardo control(site, table);
        c.run(control);
        EXPECT_EQ(stateOf(control).tableOpen, c.open) << c.operation;
        EXPECT_EQ(stateOf(control).tableNew, c.isNew) << c.operation;
    }
}

TEST_F(RecordMaintenance, editEntriesOverwritesTheCurrentRecord)
{
    openTable(2, 3);
    kardo.MoveNext();
    // Drops what MoveNext raised, so the 1 expected below counts the edit alone.
    events = 0;
    kardo.EditEntries(u"x", 7);
    EXPECT_EQ(column(table, 1), (std::vector<std::u16string>{u"1.1", u"x", u"1.3"}));
    EXPECT_EQ(column(table, 2), (std::vector<std::u16string>{u"2.1", u"7", u"2.3"}));
    EXPECT_EQ(kardo.CurrentPosition(), 2);
    EXPECT_EQ(kardo.Caption(), u"Запись № 2");
    EXPECT_EQ(events, 1);
}

TEST_F(RecordMaintenance, editEntriesOnAPositionOutsideTheTableChangesNothing)
{
    openTable(2, 2);
    for (const Integer position : {Integer(0), Integer(3), Integer(-1)}) {
        // restoreProperties takes the position without checking it against the table and raises no
        // event. It is the way to a cursor on 0, -1 or 3 when there are two records.
        kardo.restoreProperties(position, u"Запись № 1");
        expectError(9, [&] { kardo.EditEntries(u"x", u"y"); });
        EXPECT_EQ(column(table, 1), (std::vector<std::u16string>{u"1.1", u"1.2"}));
        EXPECT_EQ(events, 0);
    }
}

// A value without a text form fails before anything changes: no half-filled record.
TEST_F(RecordMaintenance, valueWithoutTextLeavesEverythingAsBefore)
{
    openTable(3, 2);
    kardo.MoveLast();
    events = 0;
    // The Null stands second of three. If values were stored while being converted, field 1 would
    // already hold the new text when the error came.
    expectError(94, [&] { kardo.AddEntries(u"a", Variant::null(), u"c"); });
    EXPECT_EQ(kardo.Count(), 2);
    // The extent is checked besides the count, since a record could have been made room for
    // without being counted.
    EXPECT_EQ(table.recordExtent(), 2);
    expectError(94, [&] { kardo.EditEntries(u"a", u"b", Variant::null()); });
    EXPECT_EQ(column(table, 1), (std::vector<std::u16string>{u"1.1", u"1.2"}));
    EXPECT_EQ(column(table, 3), (std::vector<std::u16string>{u"3.1", u"3.2"}));
    EXPECT_EQ(kardo.CurrentPosition(), 2);
    EXPECT_EQ(events, 0);

    table = RecordTable{};
    Kardo fresh(site, table);
    fresh.NewDB(2);
    // The first add to a new table fails the same way and must not open it, so the new flag stays
    // and the add can be tried again.
    expectError(94, [&] { fresh.AddEntries(Variant::null(), u"b"); });
    EXPECT_EQ(fresh.Count(), 0);
    EXPECT_TRUE(stateOf(fresh).tableNew);
    EXPECT_FALSE(stateOf(fresh).tableOpen);
}

TEST_F(RecordMaintenance, deleteAsksThenRemovesTheCurrentRecord)
{
    openTable(1, 4);
    kardo.MoveNext();
    events = 0;
    site.answers = {MessageResult::Yes};
    std::vector<Integer> positionsInEvent;
    // Records the cursor as a handler sees it. Deleting record 2 of 4 moves the cursor to 1 before
    // the event is raised, so the list holds a single 1.
    kardo.connectChangePosition([&] { positionsInEvent.push_back(kardo.CurrentPosition()); });
    kardo.DeleteEntries();
    EXPECT_EQ(site.messages, std::vector{kConfirmDelete});
    EXPECT_EQ(column(table, 1), (std::vector<std::u16string>{u"1.1", u"1.3", u"1.4"}));
    EXPECT_EQ(kardo.Count(), 3);
    EXPECT_EQ(table.recordExtent(), 3);
    EXPECT_EQ(kardo.CurrentPosition(), 1);
    EXPECT_EQ(positionsInEvent, std::vector<Integer>{1});
    EXPECT_EQ(kardo.Caption(), u"Запись № 1");
    EXPECT_EQ(events, 1);
    EXPECT_TRUE(site.notifications.empty());
}

TEST_F(RecordMaintenance, anyAnswerButYesChangesNothing)
{
    // Only Yes deletes. No, Ok and a result made from the raw number 2 all count as a refusal.
    for (const MessageResult answer : {MessageResult::No, MessageResult::Ok, MessageResult{2}}) {
        table = RecordTable{};
        openTable(1, 3);
        kardo.MoveLast();
        events = 0;
        site.answers = {answer};
        kardo.DeleteEntries();
        EXPECT_EQ(kardo.Count(), 3);
        EXPECT_EQ(kardo.CurrentPosition(), 3);
        EXPECT_EQ(events, 0);
    }
}

TEST_F(RecordMaintenance, deleteFailuresComeAfterTheConfirmationAndChangeNothing)
{
    struct Case {
        const char* what;
        int records;
        Integer position;
    };
    // The first entry names its type so that the list's element type can be deduced; the others
    // then need only braces. A table's only record cannot be deleted, even at a valid position.
    for (const Case c : {Case{"the only record", 1, 1},
                         {"position 0", 3, 0},
                         {"beyond the table", 3, 4},
                         {"negative position", 3, -2}}) {
        table = RecordTable{};
        openTable(1, c.records);
        kardo.restoreProperties(c.position, u"Запись № 1");
        // The site is kept from case to case, so without this the second case would find two
        // questions instead of one.
        site.messages.clear();
        site.answers = {MessageResult::Yes};
        expectError(9, [&] { kardo.DeleteEntries(); });
        EXPECT_EQ(site.messages, std::vector{kConfirmDelete}) << c.what;
        EXPECT_EQ(kardo.Count(), c.records) << c.what;
        EXPECT_EQ(table.recordExtent(), c.records) << c.what;
        EXPECT_EQ(kardo.CurrentPosition(), c.position) << c.what;
        EXPECT_EQ(table.read(1, 1), u"1.1");
        EXPECT_EQ(events, 0);
    }
}

} // namespace
} // namespace kardovia::testing
