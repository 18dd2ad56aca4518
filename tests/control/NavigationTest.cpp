/*
 * Checks the cursor commands and the jump box of the control. A command is ignored unless this
 * control has an open table; otherwise it sets the position within the table's bounds, raises
 * ChangePosition, and only then refreshes the label. MoveTo additionally writes the resulting
 * number back to its argument and, last, to the jump text, which jump reads as its input. Many
 * cases place the cursor with restoreProperties, because that accepts positions outside the table.
 */
#include "control/KardoNavigator_p.h"
#include "support/ControlFixture.h"

#include <functional>

namespace kardovia::testing {
namespace {

using Navigation = ControlTest;

// Pairs a command with its name, so the tests can loop over the commands or pick one by name and
// report it on failure.
struct Command {
    const char* name;
    std::function<void(Kardo&)> run;
};

const Command kCommands[] = {
    {"MoveFirst", [](Kardo& k) { k.MoveFirst(); }},
    {"MoveLast", [](Kardo& k) { k.MoveLast(); }},
    {"MoveNext", [](Kardo& k) { k.MoveNext(); }},
    {"MovePrev", [](Kardo& k) { k.MovePrev(); }},
    {"MoveTo(2)",
     [](Kardo& k) {
         Integer n = 2;
         k.MoveTo(n);
     }},
};

TEST_F(Navigation, everyCommandIsRefusedSilentlyWithoutAnOpenTable)
{
    // The second pass follows NewDB, which creates a table but does not open it for navigation, so
    // the commands must still do nothing.
    for (const bool afterNewDb : {false, true}) {
        if (afterNewDb) {
            kardo.NewDB(2);
        }
        for (const Command& command : kCommands) {
            command.run(kardo);
            EXPECT_EQ(kardo.CurrentPosition(), 1) << command.name;
            EXPECT_EQ(kardo.Caption(), u"Запись № 1") << command.name;
            EXPECT_EQ(kardo.navigator().jumpText(), u"1") << command.name;
        }
        EXPECT_EQ(events, 0);
        EXPECT_TRUE(site.messages.empty());
        EXPECT_TRUE(site.notifications.empty());
    }
}

TEST_F(Navigation, commandsClampIntoTheTable)
{
    struct Case {
        const char* command;
        int records;
        Integer from;
        Integer to;
    };
    // MoveNext applies only the upper bound: from 9 of 5 it goes to 5, but from the lowest Integer
    // it just steps up by one and stays negative. MovePrev applies the lower bound, and from the
    // lowest Integer it must reach 1 without overflowing on the subtraction.
    const Case cases[] = {
        {"MoveFirst", 5, 4, 1},          {"MoveLast", 5, 2, 5},
        {"MoveNext", 5, 2, 3},           {"MoveNext", 5, 5, 5},
        {"MoveNext", 5, 9, 5},           {"MovePrev", 5, 3, 2},
        {"MovePrev", 5, 1, 1},           {"MovePrev", 5, 0, 1},
        {"MovePrev", 5, kIntegerMin, 1}, {"MoveNext", 5, kIntegerMin, Integer(kIntegerMin + 1)},
    };
    for (const Case& c : cases) {
        table = RecordTable{};
        openTable(1, c.records);
        kardo.restoreProperties(c.from, u"Запись № 1");
        for (const Command& command : kCommands) {
            if (std::string_view(command.name) == c.command) {
                command.run(kardo);
            }
        }
        EXPECT_EQ(kardo.CurrentPosition(), c.to) << c.command << " from " << c.from;
        EXPECT_EQ(events, 1) << c.command << " raises ChangePosition even when it stays";
        EXPECT_EQ(kardo.Caption(), u"Запись № " + u16(c.to));
        // Unlike a put of CurrentPosition, a navigation command sends the site no property
        // notification.
        EXPECT_TRUE(site.notifications.empty());
    }
}

TEST_F(Navigation, moveToWritesTheClampedValueBackAndIntoTheJumpBox)
{
    struct Case {
        int records;
        Integer asked;
        Integer written;
    };
    for (const Case c :
         {Case{5, 0, 1}, {5, 99, 5}, {5, -7, 1}, {3, 40, 3}, {5, 4, 4}, {5, kIntegerMax, 5}, {5, kIntegerMin, 1}}) {
        table = RecordTable{};
        openTable(1, c.records);
        // MoveTo takes its argument by reference and overwrites it, so it needs a variable; asking
        // for 99 of 5 leaves 5 in it.
        Integer number = c.asked;
        kardo.MoveTo(number);
        EXPECT_EQ(number, c.written) << c.asked;
        EXPECT_EQ(kardo.CurrentPosition(), c.written);
        EXPECT_EQ(kardo.navigator().jumpText(), u16(c.written));
        EXPECT_EQ(events, 1);
    }
}

TEST_F(Navigation, moveToWithoutAnOpenTableKeepsTheVariable)
{
    // Without an open table the argument is not clamped either: 40 stays 40.
    Integer number = 40;
    kardo.MoveTo(number);
    EXPECT_EQ(number, 40);
    EXPECT_EQ(kardo.navigator().jumpText(), u"1");
}

TEST_F(Navigation, moveLastOnAnOpenTableWithNoRecordsGivesZero)
{
    openTable(1, 2);
    Kardo other(site, table);
    other.NewDB(1); // the shared table is now empty while this control stays open
    // With no records the upper bound of 0 beats the lower bound of 1, both for MoveLast and for
    // MoveTo(5).
    kardo.MoveLast();
    EXPECT_EQ(kardo.CurrentPosition(), 0);
    Integer number = 5;
    kardo.MoveTo(number);
    EXPECT_EQ(number, 0);
}

// The sink runs after the position is set and before the label is refreshed.
TEST_F(Navigation, sinkSeesTheNewPositionAndTheOldLabel)
{
    openTable(2, 5);
    std::vector<std::pair<Integer, std::u16string>> seen;
    std::u16string field;
    // Reads the control while the event runs. Each pair holds the new position next to the label
    // of the previous one, and the last event reads field 2 of record 2, hence "2.2".
    kardo.connectChangePosition([&] {
        seen.emplace_back(kardo.CurrentPosition(), kardo.Caption());
        field = kardo.Fields(2).get<std::u16string>();
    });
    kardo.MoveLast();
    kardo.MovePrev();
    Integer target = 2;
    kardo.MoveTo(target);
    EXPECT_EQ(seen, (std::vector<std::pair<Integer, std::u16string>>{
                        {5, u"Запись № 1"}, {4, u"Запись № 5"}, {2, u"Запись № 4"}}));
    EXPECT_EQ(field, u"2.2");
    EXPECT_EQ(kardo.Caption(), u"Запись № 2");
}

TEST_F(Navigation, moveToSetsTheJumpBoxAfterTheLabel)
{
    openTable(1, 5);
    std::u16string jumpDuringEvent;
    // During the event the box still holds its initial "1"; MoveTo writes "4" only after the sinks
    // have returned.
    kardo.connectChangePosition([&] { jumpDuringEvent = kardo.navigator().jumpText(); });
    Integer target = 4;
    kardo.MoveTo(target);
    EXPECT_EQ(jumpDuringEvent, u"1");
    kardo.MoveNext();
    EXPECT_EQ(kardo.navigator().jumpText(), u"4") << "only MoveTo writes the jump box";
}

TEST_F(Navigation, everySinkIsCalledInConnectionOrderAndDisconnectWorks)
{
    openTable(1, 3);
    std::vector<int> order;
    const auto first = kardo.connectChangePosition([&] { order.push_back(1); });
    kardo.connectChangePosition([&] { order.push_back(2); });
    kardo.MoveNext();
    // Only the first sink goes. The second move therefore adds a single 2 to the order, and the
    // fixture's own counter still sees both moves.
    kardo.disconnectChangePosition(first);
    kardo.MoveNext();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(events, 2);
}

TEST_F(Navigation, moveNextOnAFullTableStaysOnTheLastRecord)
{
    kardo.NewDB(1);
    // The counter is an int because an Integer can never exceed 32767, so the loop would not end.
    for (int r = 1; r <= kIntegerMax; ++r) {
        kardo.AddEntries(Variant(u"x"));
    }
    ASSERT_EQ(kardo.Count(), kIntegerMax);
    kardo.MoveLast();
    events = 0;
    // The step to 32768 does not fit an Integer, yet the command must stay on the last record
    // instead of failing with an overflow.
    kardo.MoveNext();
    EXPECT_EQ(kardo.CurrentPosition(), kIntegerMax);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(kardo.Caption(), u"Запись № 32767");

    // The refused record must leave no trace: the count, the allocated extent and the event count
    // keep their values.
    expectError(6, [&] { kardo.AddEntries(Variant(u"one too many")); });
    EXPECT_EQ(kardo.Count(), kIntegerMax);
    EXPECT_EQ(table.recordExtent(), kIntegerMax);
    EXPECT_EQ(events, 1);
}

// The jump button reads the control's own jump text: digits, or whatever a paste left there.
TEST_F(Navigation, jumpMovesToTheRecordTheJumpTextNames)
{
    struct Case {
        std::u16string_view text;
        Integer position;
        std::u16string_view textAfter;
    };
    // The leading number of the text counts, and text without one gives 0, which clamps to 1.
    // Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4. A number beyond the Integer
    // range, such as 99999, is clamped to the last record instead of raising an error. Afterwards
    // the box shows the position reached, so "007" turns into "7".
    const Case cases[] = {
        {u"3", 3, u"3"},     {u"007", 7, u"7"},   {u"", 1, u"1"},     {u"0", 1, u"1"},
        {u"99999", 9, u"9"}, {u" 4abc", 4, u"4"}, {u"2.5", 2, u"2"},  {u"3.5", 4, u"4"},
        {u"-3.5", 1, u"1"},  {u"abc", 1, u"1"},   {u"5.51", 6, u"6"},
    };
    openTable(1, 9);
    for (const Case& c : cases) {
        // Starts each case on 5, a position that none of them ends on, so a jump that did nothing
        // would be noticed.
        kardo.restoreProperties(5, u"Запись № 5");
        kardo.navigator().setJumpText(std::u16string(c.text));
        events = 0;
        kardo.navigator().jump();
        EXPECT_EQ(kardo.CurrentPosition(), c.position) << toUtf8(c.text);
        EXPECT_EQ(kardo.navigator().jumpText(), c.textAfter) << toUtf8(c.text);
        EXPECT_EQ(events, 1) << toUtf8(c.text);
    }
}

TEST_F(Navigation, jumpWithoutAnOpenTableLeavesEverything)
{
    kardo.NewDB(1);
    kardo.navigator().setJumpText(u"7");
    // The refused jump does not tidy the box either, so the typed text stays.
    kardo.navigator().jump();
    EXPECT_EQ(kardo.CurrentPosition(), 1);
    EXPECT_EQ(kardo.navigator().jumpText(), u"7");
    EXPECT_EQ(events, 0);
}

} // namespace
} // namespace kardovia::testing
