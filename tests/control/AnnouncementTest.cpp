#include "store/TableFileSupport.h"
#include "store/TableObserver.h"
#include "support/ControlFixture.h"

#include <filesystem>
#include <functional>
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
        heard.push_back({change, sharedTable().nRecords, sharedTable().nFields});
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

class Announcements : public ControlTest {
  protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        addTableObserver(observer);
    }
    void TearDown() override
    {
        removeTableObserver(observer);
        ControlTest::TearDown();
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

TEST_F(Announcements, eachThreadHearsOnlyItsOwnTable)
{
    std::thread([] {
        sharedTable().allocate(1, 1);
        announceTableChange({Kind::Reset});
    }).join();
    EXPECT_TRUE(observer.heard.empty());
}

} // namespace
} // namespace kardovia::testing
