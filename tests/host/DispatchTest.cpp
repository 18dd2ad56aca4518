/*
 * Drives a control through its automation surface as a script would: a name is resolved to an id,
 * and the id is invoked with a kind of call and a list of Variants. Results are then compared with
 * the control itself, the shared table, the messages and notifications its site recorded, and the
 * count of events. Errors are expected back in the InvokeResult, as a number with its standard
 * description. Some tests put a second control on the same table, pass a recording object as the
 * grid, or connect sinks for the event.
 */
#include "control/KardoNavigator_p.h"
#include "host/KardoDispatch.h"
#include "host/RecordingObject.h"
#include "host/TypeDescription.h"
#include "support/ControlFixture.h"

#include <gmock/gmock.h>

namespace kardovia::testing {
namespace {

using ::testing::ElementsAre;

// The base class supplies the control, its site, the table and the event counter. It is
// constructed before the dispatch member, whose initializer needs the control.
class Dispatch : public ControlTest {
  protected:
    // The arguments come by reference so that a test can see what the call wrote back into them. A
    // name that does not resolve is recorded as a failure and answered with a failed result, so
    // the empty id is never dereferenced.
    InvokeResult call(std::u16string_view name, InvokeKind kind, std::vector<Variant>& args)
    {
        const std::optional<DispId> id = dispatch->idOfName(name);
        EXPECT_TRUE(id.has_value()) << toUtf8(name);
        return id ? dispatch->invoke(*id, kind, args) : InvokeResult::failure(Error(ErrorNumber::MemberNotFound));
    }

    // Takes a braced list, or nothing. Inside, args is a named variable and so an lvalue, which
    // selects the overload above instead of calling this one again. Values written back are lost
    // with the temporary.
    InvokeResult call(std::u16string_view name, InvokeKind kind, std::vector<Variant>&& args = {})
    {
        return call(name, kind, args);
    }

    // Fits errors that carry the standard text of their number; one with a description of its own
    // would fail the last check.
    static void expectFailure(const InvokeResult& result, int number, const char* what)
    {
        EXPECT_EQ(result.errorNumber, number) << what;
        EXPECT_FALSE(result.ok()) << what;
        EXPECT_EQ(result.errorDescription, standardDescription(number)) << what;
    }

    std::shared_ptr<KardoDispatch> dispatch = std::make_shared<KardoDispatch>(kardo);
};

TEST_F(Dispatch, namesResolveWithoutRegardToCaseToThePublishedIds)
{
    const std::pair<const char16_t*, DispId> cases[] = {
        {u"Caption", KardoDispId::Caption},
        {u"caption", KardoDispId::Caption},
        {u"CURRENTPOSITION", KardoDispId::CurrentPosition},
        {u"count", KardoDispId::Count},
        {u"CountFields", KardoDispId::CountFields},
        {u"fIELDS", KardoDispId::Fields},
        {u"movenext", KardoDispId::MoveNext},
        {u"OperationWithFlexGrid", KardoDispId::OperationWithFlexGrid},
    };
    for (const auto& [name, id] : cases) {
        EXPECT_EQ(dispatch->idOfName(name), std::optional<DispId>(id)) << toUtf8(name);
    }
    // These catch matching by prefix or by likeness: "Counts" goes one letter past a real name,
    // "Move" stops short of several, and ChangePosition is the event, not a member to call. The
    // last one begins with a Cyrillic letter that looks like a Latin C.
    for (const char16_t* unknown : {u"", u"Counts", u"Move", u"ChangePosition", u"Cols", u"Сount"}) {
        EXPECT_EQ(dispatch->idOfName(unknown), std::nullopt) << toUtf8(unknown);
    }
}

TEST_F(Dispatch, everyPublishedMemberIsBoundByItsIdAndKind)
{
    // Null arguments stop at their coercion, so no operation with side effects runs.
    for (const MemberInfo& member : kardoInterface().members) {
        // One argument for each declared parameter gets the call past the count check. Other
        // errors, such as the one for Null, are accepted below: they show that the id and kind led
        // to a member.
        std::vector<Variant> args(member.params.size(), Variant::null());
        const InvokeKind kind = member.kind == MemberKind::PropertyGet   ? InvokeKind::Get
                                : member.kind == MemberKind::PropertyPut ? InvokeKind::Put
                                                                         : InvokeKind::Method;
        const InvokeResult result = dispatch->invoke(member.dispid, kind, args);
        EXPECT_NE(result.errorNumber, 438) << toUtf8(member.name);
        EXPECT_NE(result.errorNumber, static_cast<int>(ErrorNumber::WrongArgumentCount)) << toUtf8(member.name);
    }
}

TEST_F(Dispatch, byNameAndByIdReachTheSameOperationAsTheInterface)
{
    // The table gets two fields and three records, each cell reading field.record. After MoveLast
    // the control stands on record 3, so field 2 reads 2.3.
    openTable(2, 3);
    kardo.MoveLast();
    EXPECT_EQ(call(u"Count", InvokeKind::Get).value, Variant(kardo.Count()));
    EXPECT_EQ(dispatch->invoke(KardoDispId::CountFields, InvokeKind::Get, {}).value, Variant(Integer(2)));
    std::vector<Variant> index{Variant(Integer(2))};
    EXPECT_EQ(call(u"fields", InvokeKind::Get, index).value, Variant(u"2.3"));
    EXPECT_EQ(dispatch->invoke(KardoDispId::Fields, InvokeKind::Get, index).value, kardo.Fields(2));

    // MoveLast has raised an event already, so the count starts afresh here and then grows by one
    // for each move.
    events = 0;
    EXPECT_TRUE(call(u"MoveFirst", InvokeKind::Method).ok());
    EXPECT_EQ(kardo.CurrentPosition(), 1);
    EXPECT_EQ(events, 1);
    EXPECT_TRUE(dispatch->invoke(KardoDispId::MoveNext, InvokeKind::Method, {}).ok());
    EXPECT_EQ(kardo.CurrentPosition(), 2);
    EXPECT_EQ(kardo.Caption(), u"Запись № 2");
    EXPECT_EQ(events, 2);
}

TEST_F(Dispatch, captionIsTheDefaultMemberForGetAndPut)
{
    // Id 0 stands for the default member, so a get and a put on it must act on the caption, and
    // the put must notify under the name Caption.
    EXPECT_EQ(dispatch->invoke(0, InvokeKind::Get, {}).value, Variant(u"Запись № 1"));
    std::vector<Variant> value{Variant(u"Итого")};
    EXPECT_TRUE(dispatch->invoke(0, InvokeKind::Put, value).ok());
    EXPECT_EQ(kardo.Caption(), u"Итого");
    EXPECT_THAT(site.notifications, ElementsAre(u"Caption"));
}

TEST_F(Dispatch, propertyPutsCoerceTheirValueAndNotify)
{
    struct Case {
        const char* name;
        Variant value;
        Integer position; // after the put on a 5-record table
    };
    // The value is first made a 16-bit number and then clamped to 1..5. Halves go to the even
    // neighbour, so 2.5 gives 2 and 3.5 gives 4; True becomes -1 and lands on 1, and 99 lands on
    // 5.
    const Case cases[] = {
        {"text", Variant(u"3"), 3},
        {"double half to even", Variant(2.5), 2},
        {"double", Variant(3.5), 4},
        {"long", Variant(std::int32_t(4)), 4},
        {"true is -1, clamped", Variant(true), 1},
        {"beyond the table", Variant(Integer(99)), 5},
    };
    openTable(1, 5);
    for (const Case& c : cases) {
        // Cleared for each case, so that the check below proves exactly one notification per put.
        site.notifications.clear();
        EXPECT_TRUE(call(u"CurrentPosition", InvokeKind::Put, {c.value}).ok()) << c.name;
        EXPECT_EQ(kardo.CurrentPosition(), c.position) << c.name;
        EXPECT_THAT(site.notifications, ElementsAre(u"CurrentPosition")) << c.name;
    }
    EXPECT_TRUE(call(u"Caption", InvokeKind::Put, {Variant(Integer(12))}).ok());
    EXPECT_EQ(kardo.Caption(), u"12");
}

TEST_F(Dispatch, errorsComeBackAsResultsWithNumberAndDescription)
{
    openTable(2, 3);
    struct Case {
        const char* name;
        std::u16string member;
        InvokeKind kind;
        std::vector<Variant> args;
        int number;
    };
    // The numbers show which stage refused the call. A member without that kind of call gives 438
    // and a wrong number of arguments 450; converting a value gives 13, 6 or 94, as with 40000,
    // which is above 32767. The 9 comes from the operation itself, asked for field 3 of two.
    const Case cases[] = {
        {"text that is no number", u"CurrentPosition", InvokeKind::Put, {Variant(u"abc")}, 13},
        {"overflow", u"CurrentPosition", InvokeKind::Put, {Variant(std::int32_t(40000))}, 6},
        {"null", u"Fields", InvokeKind::Get, {Variant::null()}, 94},
        {"out of range from the operation", u"Fields", InvokeKind::Get, {Variant(Integer(3))}, 9},
        {"caption from an object", u"Caption", InvokeKind::Put, {Variant(std::shared_ptr<AutomationObject>())}, 13},
        {"get with an argument", u"Count", InvokeKind::Get, {Variant(Integer(1))}, 450},
        {"indexed get without its index", u"Fields", InvokeKind::Get, {}, 450},
        {"put without a value", u"CurrentPosition", InvokeKind::Put, {}, 450},
        {"put with two values", u"Caption", InvokeKind::Put, {Variant(u"a"), Variant(u"b")}, 450},
        {"method with an extra argument", u"MoveFirst", InvokeKind::Method, {Variant(Integer(1))}, 450},
        {"method without its argument", u"MoveTo", InvokeKind::Method, {}, 450},
        {"SaveDB with one argument", u"SaveDB", InvokeKind::Method, {Variant(u"x")}, 450},
        {"put on a read-only property", u"Count", InvokeKind::Put, {Variant(Integer(1))}, 438},
        {"get of a method", u"MoveFirst", InvokeKind::Get, {}, 438},
        {"put of a method", u"NewDB", InvokeKind::Put, {Variant(Integer(1))}, 438},
    };
    for (const Case& c : cases) {
        // The cases are const and call needs arguments it may write to, so each call gets a copy.
        std::vector<Variant> args = c.args;
        expectFailure(call(c.member, c.kind, args), c.number, c.name);
    }
    // After all these refusals the control still stands on record 1 of three, so none of them
    // moved it or changed the count.
    EXPECT_EQ(kardo.CurrentPosition(), 1);
    EXPECT_EQ(kardo.Count(), 3);
}

TEST_F(Dispatch, unknownIdsAre438)
{
    for (const DispId id : {-1, 17, 99, 1 << 20}) {
        // An id that is not bound must fail in the same way for each kind, including a method
        // call, which can also reach a property get.
        for (const InvokeKind kind : {InvokeKind::Get, InvokeKind::Put, InvokeKind::Method}) {
            expectFailure(dispatch->invoke(id, kind, {}), 438, "unknown id");
        }
    }
}

TEST_F(Dispatch, anIndexedPropertyMayBeCalledAsAMethod)
{
    openTable(2, 1);
    // In a script, reading Fields(1) looks just like calling a function, so both kinds must reach
    // the property. The text "1" is converted to the index as well.
    std::vector<Variant> index{Variant(u"1")};
    EXPECT_EQ(dispatch->invoke(KardoDispId::Fields, InvokeKind::Method, index).value, Variant(u"1.1"));
}

TEST_F(Dispatch, moveToWritesTheClampedPositionBackIntoItsArgument)
{
    struct Case {
        const char* name;
        bool open;
        Variant argument;
        Variant writtenBack;
    };
    // What comes back is a 16-bit Integer, whatever type went in. With a table open it is also
    // clamped: 40 becomes 3 and -4 becomes 1 on three records. Without one, 40 is converted but
    // not clamped.
    const Case cases[] = {
        {"table not open", false, Variant(std::int32_t(40)), Variant(Integer(40))}, // first: tableOpen stays set
        {"beyond the table", true, Variant(std::int32_t(40)), Variant(Integer(3))},
        {"below the table", true, Variant(Integer(-4)), Variant(Integer(1))},
        {"text", true, Variant(u"2"), Variant(Integer(2))},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty table and position 1, so that a position left by the case
        // before cannot pass for a result.
        table = RecordTable{};
        kardo.restoreProperties(1, kardo.Caption());
        if (c.open) {
            openTable(1, 3);
        }
        std::vector<Variant> args{c.argument};
        EXPECT_TRUE(call(u"MoveTo", InvokeKind::Method, args).ok()) << c.name;
        EXPECT_EQ(args[0], c.writtenBack) << c.name;
        // Without an open table the control does not move, so it stays on 1 although 40 was
        // written back.
        EXPECT_EQ(kardo.CurrentPosition(), c.open ? c.writtenBack.get<Integer>() : 1) << c.name;
    }
}

TEST_F(Dispatch, byReferenceArgumentsOtherThanNumerAreOnlyRead)
{
    std::vector<Variant> fields{Variant(u"2")};
    EXPECT_TRUE(call(u"NewDB", InvokeKind::Method, fields).ok());
    // The operation used the number 2, but the caller's Variant must still hold the text.
    EXPECT_EQ(fields[0], Variant(u"2"));
    EXPECT_EQ(kardo.CountFields(), 2);
    EXPECT_TRUE(stateOf(kardo).tableNew);
}

TEST_F(Dispatch, entryListsTakeAnyNumberOfValues)
{
    // Three fields and no records yet, so an entry list must have exactly three values to be
    // taken.
    kardo.NewDB(3);
    EXPECT_TRUE(call(u"AddEntries", InvokeKind::Method, {Variant(u"a"), Variant(Integer(2)), Variant(true)}).ok());
    EXPECT_EQ(kardo.Count(), 1);
    EXPECT_EQ(kardo.Fields(3), Variant(u"True"));
    EXPECT_TRUE(call(u"EditEntries", InvokeKind::Method, {Variant(u"x"), Variant(u"y"), Variant(2.5)}).ok());
    EXPECT_EQ(kardo.Fields(3), Variant(u"2.5"));

    // A count mismatch is the control's message, not an argument error.
    for (std::size_t count : {0U, 2U, 4U}) {
        site.messages.clear();
        std::vector<Variant> values(count, Variant(u"v"));
        EXPECT_TRUE(call(u"AddEntries", InvokeKind::Method, values).ok()) << count;
        ASSERT_EQ(site.messages.size(), 1u) << count;
        EXPECT_EQ(site.messages[0].text, u"Указаны не все поля!\r\nЗапись не добавлена!");
    }
    EXPECT_EQ(kardo.Count(), 1);
    // The Null comes second, after a value that converts. The count staying at 1 shows that no
    // partly filled record is added.
    expectFailure(call(u"AddEntries", InvokeKind::Method, {Variant(u"a"), Variant::null(), Variant(u"c")}), 94,
                  "a value without text");
    EXPECT_EQ(kardo.Count(), 1);
}

// Another control's new table took away the record this one stands on: the edit is refused
// as a failure, not carried out on the slot an empty table keeps.
TEST_F(Dispatch, anEditOfARecordTheTableNoLongerHoldsFailsWithNine)
{
    kardo.NewDB(2);
    kardo.AddEntries(u"x", u"y");
    RecordingSite otherSite;
    Kardo other(otherSite, table);
    // The table is shared, but position and flags belong to each control. This call empties the
    // table while the first control still counts it as open and stands on record 1.
    other.NewDB(2);
    events = 0;
    expectFailure(call(u"EditEntries", InvokeKind::Method, {Variant(u"ghost"), Variant(u"edit")}), 9,
                  "edit of a record the table does not hold");
    EXPECT_EQ(call(u"Count", InvokeKind::Get).value, Variant(Integer(0)));
    // The empty table's slot can still be read, and its empty text shows that "ghost" was not
    // written there.
    EXPECT_EQ(call(u"Fields", InvokeKind::Get, {Variant(Integer(1))}).value, Variant(u""));
    EXPECT_EQ(events, 0);
}

TEST_F(Dispatch, saveAndOpenByNameReachTheFile)
{
    openTable(2, 2);
    const std::string file = ::testing::TempDir() + "dispatch-table.txt";
    const std::u16string path = fromUtf8(file);
    std::vector<Variant> saveArgs{Variant(path), Variant(std::int32_t(-1))}; // Msg as a script passes True
    EXPECT_TRUE(call(u"savedb", InvokeKind::Method, saveArgs).ok());
    ASSERT_EQ(site.messages.size(), 1u);
    EXPECT_EQ(site.messages[0].text, u"База данных сохранена в текстовом файле:\r\n" + path);
    EXPECT_EQ(saveArgs[0], Variant(path)) << "the path is only read";

    // Emptied so that the cells checked below can have come from nowhere but the file.
    table = RecordTable{};
    RecordingSite otherSite;
    Kardo other(otherSite, table);
    KardoDispatch otherDispatch(other);
    std::vector<Variant> openArgs{Variant(path)};
    EXPECT_TRUE(otherDispatch.invoke(KardoDispId::OpenDB, InvokeKind::Method, openArgs).ok());
    EXPECT_EQ(other.Count(), 2);
    EXPECT_TRUE(stateOf(other).tableOpen);
    EXPECT_EQ(table.read(2, 2), u"2.2");

    std::vector<Variant> missing{Variant(path + u".missing")};
    expectFailure(otherDispatch.invoke(KardoDispId::OpenDB, InvokeKind::Method, missing), 53, "a missing file");
    // The table loaded before must survive an open that fails.
    EXPECT_EQ(other.Count(), 2);
}

TEST_F(Dispatch, exportWritesIntoAnyAutomationObjectByName)
{
    openTable(1, 1);
    auto grid =
        std::make_shared<RecordingObject>(std::vector<std::u16string>{u"Cols", u"Rows", u"col", u"row", u"Text"});
    EXPECT_TRUE(call(u"OperationWithFlexGrid", InvokeKind::Method, {Variant(grid)}).ok());
    // One field and one record give two columns and two rows, as column 0 and row 0 are extra. The
    // corner and the marker column are blanked, the cell is written at column 1, row 1, and last
    // the marker goes into column 0 of the current record's row.
    EXPECT_THAT(grid->log, ElementsAre("Cols=2", "Rows=2", "col=0", "row=0", "Text=", "col=0", "row=1",
                                       "Text=", "col=1", "row=1", "Text=1.1", "row=1", "col=0", "Text=»"));
}

TEST_F(Dispatch, exportStopsAtTheFirstMemberTheObjectLacksOrRefuses)
{
    struct Case {
        const char* name;
        std::vector<std::u16string> members;
        std::u16string refuses;
        int number;
        std::vector<std::string> written;
    };
    // Two fields and three records make Cols=3 and Rows=4. The log holds just the writes that
    // succeeded, so it ends right before the one that failed. In the second case the object has
    // Col where the export asks for col, and it does not match them.
    const Case cases[] = {
        {"no Text", {u"Cols", u"Rows", u"col", u"row"}, u"", 438, {"Cols=3", "Rows=4", "col=0", "row=0"}},
        {"names in the wrong case", {u"Cols", u"Rows", u"Col", u"Row", u"Text"}, u"", 438, {"Cols=3", "Rows=4"}},
        {"refused rows", {u"Cols", u"Rows", u"col", u"row", u"Text"}, u"Rows", 380, {"Cols=3"}},
    };
    for (const Case& c : cases) {
        table = RecordTable{};
        openTable(2, 3);
        // Starts on record 2, so that finding 1 afterwards shows that the export had moved the
        // control before it failed.
        kardo.restoreProperties(2, kardo.Caption());
        auto grid = std::make_shared<RecordingObject>(c.members);
        grid->refuses = c.refuses;
        const InvokeResult result = call(u"OperationWithFlexGrid", InvokeKind::Method, {Variant(grid)});
        EXPECT_EQ(result.errorNumber, c.number) << c.name;
        EXPECT_EQ(grid->log, c.written) << c.name;
        EXPECT_EQ(kardo.CurrentPosition(), 1) << c.name << ": the saved position is not put back";
    }
}

TEST_F(Dispatch, exportWithoutAnObjectFailsAfterTheFirstPut)
{
    openTable(1, 3);
    // Null, Empty and a null object pointer all count as no object. They get past the argument
    // conversion, so the control has already been moved from record 3 to 1, with one notification,
    // when 424 is raised.
    for (const Variant& nothing : {Variant::null(), Variant(), Variant(std::shared_ptr<AutomationObject>())}) {
        kardo.restoreProperties(3, kardo.Caption());
        site.notifications.clear();
        expectFailure(call(u"OperationWithFlexGrid", InvokeKind::Method, {nothing}), 424, "no object");
        EXPECT_EQ(kardo.CurrentPosition(), 1);
        EXPECT_THAT(site.notifications, ElementsAre(u"CurrentPosition"));
    }
    // A value that is not an object at all is refused before anything happens.
    kardo.restoreProperties(3, kardo.Caption());
    site.notifications.clear();
    expectFailure(call(u"OperationWithFlexGrid", InvokeKind::Method, {Variant(u"grid")}), 13, "not an object");
    EXPECT_EQ(kardo.CurrentPosition(), 3);
    EXPECT_TRUE(site.notifications.empty());
}

// Where a value is expected, a control stands for its default member, the caption.
TEST_F(Dispatch, anObjectGivenAsAValueIsItsDefaultMember)
{
    RecordingSite otherSite;
    Kardo other(otherSite, table);
    other.setCaption(u"Клиенты");
    // Cast to the base pointer, since a Variant holds objects as AutomationObject. The control is
    // declared before this value, so it outlives the dispatch object that refers to it.
    const Variant otherObject(std::static_pointer_cast<AutomationObject>(std::make_shared<KardoDispatch>(other)));

    kardo.NewDB(2);
    EXPECT_TRUE(call(u"AddEntries", InvokeKind::Method, {otherObject, Variant(u"b")}).ok());
    EXPECT_EQ(table.read(1, 1), u"Клиенты");
    EXPECT_TRUE(call(u"Caption", InvokeKind::Put, {otherObject}).ok());
    EXPECT_EQ(kardo.Caption(), u"Клиенты");

    // An object without a default member has no value: 438, and nothing changes.
    auto grid = std::make_shared<RecordingObject>(std::vector<std::u16string>{u"Cols"});
    expectFailure(call(u"AddEntries", InvokeKind::Method, {Variant(grid), Variant(u"b")}), 438, "no default member");
    EXPECT_EQ(kardo.Count(), 1);
}

TEST_F(Dispatch, anotherControlIsAnObjectWithoutGridMembers)
{
    openTable(1, 1);
    RecordingSite otherSite;
    Kardo other(otherSite, table);
    auto otherDispatch = std::make_shared<KardoDispatch>(other);
    // The export wants the object itself, not its default member, so the caption does not help
    // here: the lookup of the grid's properties fails.
    const InvokeResult result =
        call(u"OperationWithFlexGrid", InvokeKind::Method, {Variant(std::shared_ptr<AutomationObject>(otherDispatch))});
    EXPECT_EQ(result.errorNumber, 438);
}

TEST_F(Dispatch, changePositionReachesEverySinkInConnectionOrder)
{
    openTable(1, 3);
    std::vector<std::string> order;
    // Logs its name with the id, kind and argument count of each call. It resolves no names, so
    // the event has to arrive by its id, which is 1. It answers with a failure, and the moves
    // below must succeed all the same.
    struct Sink : AutomationObject {
        Sink(std::vector<std::string>& order, std::string name) : order(order), name(std::move(name)) {}
        std::optional<DispId> idOfName(std::u16string_view) const noexcept override { return std::nullopt; }
        InvokeResult invoke(DispId id, InvokeKind kind, std::span<Variant> args) noexcept override
        {
            order.push_back(name + " " + std::to_string(id) + (kind == InvokeKind::Method ? " method" : " other") +
                            " " + std::to_string(args.size()));
            return InvokeResult::failure(5, u"a sink's failure does not reach the control");
        }
        // A reference to the test's own vector: both sinks write into one list, which is what
        // makes their order visible.
        std::vector<std::string>& order;
        std::string name;
    };
    const Kardo::Cookie first = dispatch->advise(std::make_shared<Sink>(order, "first"));
    const Kardo::Cookie second = dispatch->advise(std::make_shared<Sink>(order, "second"));
    EXPECT_NE(first, second);

    EXPECT_TRUE(call(u"MoveLast", InvokeKind::Method).ok());
    EXPECT_THAT(order, ElementsAre("first 1 method 0", "second 1 method 0"));

    order.clear();
    // The cookie from advise picks the sink to drop; the other must stay connected and hear the
    // next move, from record 3 to 2.
    dispatch->unadvise(first);
    EXPECT_TRUE(call(u"MovePrev", InvokeKind::Method).ok());
    EXPECT_THAT(order, ElementsAre("second 1 method 0"));
    EXPECT_EQ(kardo.CurrentPosition(), 2);
}

} // namespace
} // namespace kardovia::testing
