#include "control/KardoNavigator_p.h"
#include "store/TableFileSupport.h"
#include "store/TableObserver.h"
#include "support/ControlFixture.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>

namespace kardovia::testing {
namespace {

using Kind = TableChange::Kind;

// Records each announcement with the counts the table had when it was made.
struct RecordingObserver : TableObserver {
    struct Heard {
        TableChange change;
        int records = 0;
        int fields = 0;
        bool operator==(const Heard&) const = default;
    };

    void tableChanged(const TableChange& change) override
    {
        heard.push_back({change, sharedTable().records(), sharedTable().fields()});
        if (onChange) {
            onChange();
        }
    }

    std::vector<Heard> heard;
    std::function<void()> onChange;
};

void PrintTo(const RecordingObserver::Heard& h, std::ostream* out)
{
    *out << "kind " << int(h.change.kind) << " records " << h.change.first << ".." << h.change.last << " fields "
         << h.change.firstField << ".." << h.change.lastField << " after: " << h.fields << " x " << h.records;
}

class Announcements : public SharedControlTest {
  protected:
    void SetUp() override
    {
        SharedControlTest::SetUp();
        addTableObserver(observer);
    }
    void TearDown() override
    {
        removeTableObserver(observer);
        SharedControlTest::TearDown();
    }

    RecordingObserver observer;
};

TEST_F(Announcements, eachCompletedChangeIsAnnouncedOnceWithTheTableAsItIsAfterIt)
{
    using Heard = RecordingObserver::Heard;
    kardo.NewDB(2);
    kardo.AddEntries(u"a", u"b");
    kardo.AddEntries(u"c", u"d");
    kardo.MoveLast();
    kardo.EditEntries(u"e", u"f");
    site.answers = {MessageResult::Yes};
    kardo.DeleteEntries();
    EXPECT_EQ(observer.heard, (std::vector<Heard>{
                                  {{Kind::Reset}, 0, 2},
                                  {{Kind::RecordsInserted, 1, 1}, 1, 2},
                                  {{Kind::RecordsInserted, 2, 2}, 2, 2},
                                  {{Kind::CellsChanged, 2, 2, 1, 2}, 2, 2},
                                  {{Kind::RecordsRemoved, 2, 2}, 1, 2},
                              }));
}

TEST_F(Announcements, openingAFileResetsTheTable)
{
    const auto folder = std::filesystem::temp_directory_path() / "kardovia-announcements";
    std::filesystem::create_directories(folder);
    const auto file = folder / "three.txt";
    writeBytes(file, "3\r\n1\r\n\"a\"\r\n\"b\"\r\n\"c\"\r\n");
    kardo.OpenDB(pathText(file));
    std::filesystem::remove_all(folder);
    ASSERT_EQ(observer.heard.size(), 1U);
    EXPECT_EQ(observer.heard[0].change.kind, Kind::Reset);
    EXPECT_EQ(observer.heard[0].fields, 3);
    EXPECT_EQ(observer.heard[0].records, 1);
}

TEST_F(Announcements, whatChangesNothingAnnouncesNothing)
{
    const std::function<void()> refused[] = {
        [&] { kardo.NewDB(0); }, // a message instead
        [&] { expectError(76, [&] { kardo.OpenDB(u"/no/such/folder/table.txt"); }); },
        [&] { kardo.AddEntries(u"only one"); },       // a field short
        [&] { kardo.EditEntries(u"x", u"y", u"z"); }, // a field too many
        [&] { kardo.DeleteEntries(); },               // answered No
        [&] { expectError(13, [&] { kardo.AddEntries(u"a", Variant(std::shared_ptr<AutomationObject>())); }); },
        [&] {
            kardo.restoreProperties(7, u"Запись № 7");
            expectError(9, [&] { kardo.EditEntries(u"x", u"y"); });
        },
    };
    openTable(2, 3);
    observer.heard.clear();
    for (const auto& operation : refused) {
        operation();
    }
    EXPECT_TRUE(observer.heard.empty());
    EXPECT_EQ(kardo.Count(), 3);
}

TEST_F(Announcements, observersMayComeAndGoInsideAnAnnouncement)
{
    RecordingObserver late;
    RecordingObserver leaving;
    addTableObserver(leaving);
    observer.onChange = [&] {
        removeTableObserver(leaving); // unregistered before its turn: hears nothing
        addTableObserver(late);       // registered now: hears from the next change on
        observer.onChange = nullptr;
    };
    kardo.NewDB(1);
    EXPECT_TRUE(leaving.heard.empty());
    EXPECT_TRUE(late.heard.empty());

    kardo.AddEntries(u"a");
    EXPECT_EQ(late.heard.size(), 1U);
    EXPECT_TRUE(leaving.heard.empty());
    EXPECT_EQ(observer.heard.size(), 2U);
    removeTableObserver(late);
}

// Runs `reply` on every change it hears.
struct ReplyingObserver : TableObserver {
    explicit ReplyingObserver(std::function<void(const TableChange&)> reply) : reply(std::move(reply)) {}
    void tableChanged(const TableChange& change) override { reply(change); }
    std::function<void(const TableChange&)> reply;
};

// An observer ahead of the others fails in each way there is: the change stands, its maker
// reports success, and the observers after it hear of it all the same.
TEST_F(Announcements, anObserversFailureNeitherFailsTheChangeNorSilencesTheOthers)
{
    const std::function<void()> failures[] = {
        [] { throw Error(ErrorNumber::TypeMismatch); },
        [] { throw std::bad_alloc(); },
        [] { throw 42; },
    };
    for (const auto& fail : failures) {
        ReplyingObserver failing([&](const TableChange&) { fail(); });
        removeTableObserver(observer);
        addTableObserver(failing);
        addTableObserver(observer);
        observer.heard.clear();
        kardo.NewDB(1);
        events = 0;

        kardo.AddEntries(u"a");
        EXPECT_EQ(kardo.Count(), 1);
        EXPECT_EQ(events, 1);
        EXPECT_TRUE(stateOf(kardo).tableOpen);
        ASSERT_EQ(observer.heard.size(), 2U);
        EXPECT_EQ(observer.heard[1].change, (TableChange{Kind::RecordsInserted, 1, 1}));
        removeTableObserver(failing);
    }
}

// Changes an observer makes in reply reach every observer after the change they reply to, in
// the order they were made, each with the shape the table had right after it.
TEST_F(Announcements, aChangeMadeInReplyIsHeardAfterTheOneItRepliesTo)
{
    struct Heard {
        TableChange change;
        int fields = 0;
        int records = 0;
        bool operator==(const Heard&) const = default;
    };
    std::vector<Heard> byReplier;
    std::vector<Heard> byLast;
    const auto heardBy = [](std::vector<Heard>& heard) {
        return [&heard](const TableChange& change) {
            heard.push_back({change, sharedTable().fields(), sharedTable().records()});
        };
    };
    ReplyingObserver replier([&](const TableChange& change) {
        heardBy(byReplier)(change);
        if (change.kind == Kind::Reset || change.first == 1) {
            sharedTable().appendRecord(std::vector<std::u16string>{u"in", u"reply"});
        }
    });
    ReplyingObserver last(heardBy(byLast));
    removeTableObserver(observer);
    addTableObserver(replier);
    addTableObserver(last);

    kardo.NewDB(2);
    const std::vector<Heard> expected{
        {{Kind::Reset}, 2, 0},
        {{Kind::RecordsInserted, 1, 1}, 2, 1},
        {{Kind::RecordsInserted, 2, 2}, 2, 2},
    };
    EXPECT_EQ(byReplier, expected);
    EXPECT_EQ(byLast, expected);
    EXPECT_EQ(sharedTable().records(), 2);
    removeTableObserver(replier);
    removeTableObserver(last);
}

// Registering an observer twice registers it once: it hears each change once, and once
// removed it hears nothing more, even after it is gone.
TEST_F(Announcements, anObserverRegisteredTwiceIsRegisteredOnce)
{
    auto twice = std::make_unique<RecordingObserver>();
    addTableObserver(*twice);
    addTableObserver(*twice);
    kardo.NewDB(1);
    EXPECT_EQ(twice->heard.size(), 1U);

    removeTableObserver(*twice);
    twice.reset();
    kardo.AddEntries(u"a");
    EXPECT_EQ(observer.heard.size(), 2U);
}

TEST_F(Announcements, eachThreadHearsOnlyItsOwnTable)
{
    std::thread([] { sharedTable().makeNew(1); }).join();
    EXPECT_TRUE(observer.heard.empty());
}

} // namespace
} // namespace kardovia::testing

namespace kardovia::testing {
namespace {

// Records both halves of every announcement with the record count the table had at each.
struct BracketObserver : TableObserver {
    explicit BracketObserver(const RecordTable& table) : table(table) {}
    void tableAboutToChange(const TableChange& change) override
    {
        heard.push_back("about " + describe(change));
        if (onAboutTo) {
            onAboutTo();
        }
    }
    void tableChanged(const TableChange& change) override { heard.push_back("done " + describe(change)); }
    std::string describe(const TableChange& change) const
    {
        return std::to_string(int(change.kind)) + " " + std::to_string(change.first) + ".." +
               std::to_string(change.last) + " at " + std::to_string(table.records());
    }
    const RecordTable& table;
    std::vector<std::string> heard;
    std::function<void()> onAboutTo;
};

// Each operation is heard before it is made, on the table as it stood, and after, on the table
// as it left it.
TEST_F(Announcements, eachChangeIsHeardBeforeItIsMadeAndAfter)
{
    BracketObserver brackets(sharedTable());
    addTableObserver(brackets);
    openTable(1, 2);
    brackets.heard.clear();
    kardo.AddEntries(u"c");
    kardo.MoveLast();
    kardo.EditEntries(u"d");
    site.answers = {MessageResult::Yes};
    kardo.DeleteEntries();
    sharedTable().write(1, 1, u"e");
    kardo.NewDB(1);
    removeTableObserver(brackets);
    EXPECT_EQ(brackets.heard, (std::vector<std::string>{
                                  "about 0 3..3 at 2", "done 0 3..3 at 3", // inserted
                                  "about 2 3..3 at 3", "done 2 3..3 at 3", // edited
                                  "about 1 3..3 at 3", "done 1 3..3 at 2", // removed
                                  "about 2 1..1 at 2", "done 2 1..1 at 2", // one cell written
                                  "about 3 0..0 at 2", "done 3 0..0 at 0", // reset
                              }));
}

// The table may not change while a change is about to be made: what an observer tries there
// fails with 5, and the change it heard of goes ahead alone.
TEST_F(Announcements, aChangeTriedWhileOneIsAboutToBeMadeIsRefused)
{
    BracketObserver brackets(sharedTable());
    openTable(1, 1);
    int refusals = 0;
    brackets.onAboutTo = [&] {
        try {
            sharedTable().appendRecord(std::vector<std::u16string>{u"sneaked in"});
        } catch (const Error& error) {
            refusals += error.number() == 5 ? 1 : 100;
        }
    };
    addTableObserver(brackets);
    kardo.AddEntries(u"b");
    removeTableObserver(brackets);
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(kardo.Count(), 2);
    EXPECT_EQ(sharedTable().read(1, 2), u"b");
}

// A control given a table of its own works on that table alone: the thread's table and its
// observers hear nothing of it.
TEST_F(Announcements, aControlOverItsOwnTableLeavesTheSharedOneAlone)
{
    RecordTable own;
    BracketObserver ownObserver(own);
    own.addObserver(ownObserver);
    RecordingSite ownSite;
    Kardo apart(ownSite, own);
    apart.NewDB(2);
    apart.AddEntries(u"a", u"b");
    EXPECT_EQ(own.records(), 1);
    EXPECT_EQ(ownObserver.heard.size(), 4U);
    EXPECT_TRUE(observer.heard.empty());
    EXPECT_EQ(sharedTable().fields(), 0);
    EXPECT_EQ(kardo.Count(), 0);

    // Copying a table copies its cells, not who observes it.
    RecordTable copy = own;
    copy.appendRecord(std::vector<std::u16string>{u"c", u"d"});
    EXPECT_EQ(ownObserver.heard.size(), 4U);
    own.removeObserver(ownObserver);
}

} // namespace
} // namespace kardovia::testing
