/*
 * Runs the control's OpenDB and SaveDB against real files in a temporary folder, then checks the
 * cells, position, open and new flags, message boxes and events each call leaves behind. Most
 * tests follow one path: build a table through the control or write a file's bytes by hand, make
 * the call, then compare with a snapshot or with literal bytes. The bytes hold the field count,
 * the record count and then the quoted cells record by record, each on a CRLF line. Tests that
 * count events set the counter to 0 after their setup, because building the table may raise events
 * too.
 */
#include "control/KardoNavigator_p.h"
#include "support/ControlFixture.h"

#include "store/TableFileSupport.h"

#include <filesystem>
#include <random>

namespace kardovia::testing {
namespace {

// The whole message SaveDB gives for a table that is not open, provided its second argument asks
// for messages.
const RecordingSite::Message kNotOpen{u"База данных не открыта!", 64, u"Ошибка сохранения БД"};

// A control over a fresh table, with a folder of its own for files.
class FileCommands : public ControlTest {
  protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        // Two random numbers in the name keep test processes running at the same time out of each
        // other's folders.
        std::random_device random;
        folder = std::filesystem::temp_directory_path() /
                 ("kardovia-files-" + std::to_string(random()) + "-" + std::to_string(random()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        // With an error code passed, a folder that cannot be removed does not throw out of the
        // teardown.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        ControlTest::TearDown();
    }

    // Puts a file with exactly these bytes into the test's folder and returns its path in the form
    // OpenDB and SaveDB take.
    std::u16string file(const std::string& name, std::string_view bytes)
    {
        writeBytes(folder / name, bytes);
        return pathText(folder / name);
    }

    std::filesystem::path folder;
};

TEST_F(FileCommands, openReplacesTheTableRaisesTheEventThenOpens)
{
    kardo.NewDB(7);
    bool openDuringEvent = true;
    // The handler looks at the control from inside the event: the new table is already in place,
    // but the open flag is still false, so its MoveLast leaves the position at 1.
    const auto cookie = kardo.connectChangePosition([&] {
        openDuringEvent = stateOf(kardo).tableOpen;
        kardo.MoveLast(); // refused: the table is not open yet
    });
    kardo.OpenDB(file("t.txt", "2\r\n2\r\n\"A\"\r\n\"B\"\r\n\"\"\r\n\"C\"\r\n"));
    // Disconnected before the MoveLast below, which runs on an open table and must not bring the
    // handler back in.
    kardo.disconnectChangePosition(cookie);
    EXPECT_EQ(events, 1);
    EXPECT_FALSE(openDuringEvent);
    EXPECT_TRUE(stateOf(kardo).tableOpen);
    EXPECT_FALSE(stateOf(kardo).tableNew);
    EXPECT_EQ(kardo.CountFields(), 2);
    EXPECT_EQ(kardo.Count(), 2);
    EXPECT_EQ(kardo.CurrentPosition(), 1);
    EXPECT_EQ(kardo.Fields(2), Variant(u"B"));

    kardo.MoveLast();
    EXPECT_EQ(kardo.CurrentPosition(), 2);
    EXPECT_EQ(kardo.Fields(2), Variant(u"C"));
    EXPECT_TRUE(site.messages.empty());
}

TEST_F(FileCommands, openLeavesThePositionAndLabelBeyondASmallerTable)
{
    openTable(2, 6);
    Integer five = 5;
    kardo.MoveTo(five);
    kardo.restoreProperties(5, u"Запись № 9"); // a label that a refresh would renumber
    events = 0;
    // Two records replace six while the position stays 5, so reading a field raises 9 until a move
    // brings the position back into range. MoveLast goes to record 2, whose first cell is "c".
    kardo.OpenDB(file("t.txt", "2\r\n2\r\n\"a\"\r\n\"b\"\r\n\"c\"\r\n\"d\"\r\n"));
    EXPECT_EQ(events, 1);
    EXPECT_EQ(kardo.CurrentPosition(), 5);
    EXPECT_EQ(kardo.Caption(), u"Запись № 9");
    expectError(9, [&] { (void)kardo.Fields(1); });
    kardo.MoveLast();
    EXPECT_EQ(kardo.Fields(1), Variant(u"c"));
}

struct BadFile {
    const char* name;
    std::string bytes; // empty: no file at all
    // Relative to the test's folder; empty names the folder itself, which is how the aFolder case
    // opens a folder.
    std::string relativePath;
    int error;
};

// Cases show by name in test listings.
void PrintTo(const BadFile& c, std::ostream* os)
{
    *os << c.name;
}

class FailedOpen : public FileCommands, public ::testing::WithParamInterface<BadFile> {};

TEST_P(FailedOpen, changesNothingAndRaisesNoEvent)
{
    openTable(2, 4);
    Integer three = 3;
    kardo.MoveTo(three);
    events = 0;
    const auto& c = GetParam();
    if (!c.bytes.empty()) {
        writeBytes(folder / c.relativePath, c.bytes);
    }
    // Cells, position and flags are captured after the setup, so the checks below compare against
    // the table as it stood just before the failing call.
    const std::vector<std::u16string> before = cellsOf(table);
    const NavigatorState stateBefore = stateOf(kardo);

    expectError(c.error, [&] { kardo.OpenDB(pathText(folder / c.relativePath)); });
    EXPECT_EQ(cellsOf(table), before);
    EXPECT_EQ(kardo.Count(), 4);
    EXPECT_EQ(kardo.CountFields(), 2);
    EXPECT_EQ(kardo.CurrentPosition(), stateBefore.CurrentPosition);
    EXPECT_EQ(stateOf(kardo).tableOpen, stateBefore.tableOpen);
    EXPECT_EQ(stateOf(kardo).tableNew, stateBefore.tableNew);
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(site.messages.empty());
}

// The counts are checked before the cells: 40000 is too large a count and gives 6, while 32767 is
// accepted. So hugeClaim, promising 32767 x 32767 cells and holding one, fails with 62 just as
// three cells out of four do.
INSTANTIATE_TEST_SUITE_P(
    Files, FailedOpen,
    ::testing::Values(BadFile{"missingFile", "", "missing.txt", 53},
                      BadFile{"missingFolder", "", "no folder/t.txt", 76}, BadFile{"aFolder", "", "", 75},
                      BadFile{"fieldCountZero", "0\r\n1\r\n\"a\"\r\n", "t.txt", 9},
                      BadFile{"recordCountNegative", "1\r\n-1\r\n", "t.txt", 9},
                      BadFile{"countNotANumber", "1\r\nmany\r\n", "t.txt", 13},
                      BadFile{"countTooLarge", "1\r\n40000\r\n", "t.txt", 6},
                      BadFile{"fewerCellsThanPromised", "2\r\n2\r\n\"a\"\r\n\"b\"\r\n\"c\"\r\n", "t.txt", 62},
                      BadFile{"hugeClaim", "32767\r\n32767\r\n\"\"\r\n", "t.txt", 62}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileCommands, saveWritesTheTableAndConfirmsWithThePathAsPassed)
{
    kardo.NewDB(2);
    kardo.AddEntries(u"A", u"B");
    kardo.AddEntries(u"", u"C");
    kardo.MoveLast();
    events = 0;
    const NavigatorState before = stateOf(kardo);
    // The "/./" makes the path differ from its normalized form, so the message check shows that
    // the text is repeated as passed.
    const std::u16string path = pathText(folder) + u"/./база.txt";
    kardo.SaveDB(path, true);

    EXPECT_EQ(readBytes(folder / "база.txt"), "2\r\n2\r\n\"A\"\r\n\"B\"\r\n\"\"\r\n\"C\"\r\n");
    EXPECT_EQ(site.messages, (std::vector<RecordingSite::Message>{
                                 {u"База данных сохранена в текстовом файле:\r\n" + path, 64, u"Сохранение базы"}}));
    EXPECT_EQ(events, 0);
    EXPECT_EQ(kardo.CurrentPosition(), before.CurrentPosition);
    EXPECT_TRUE(stateOf(kardo).tableOpen);
    EXPECT_FALSE(stateOf(kardo).tableNew);

    kardo.SaveDB(path, false);
    EXPECT_EQ(site.messages.size(), 1U) << "no message without Msg";
}

TEST_F(FileCommands, saveWithoutAnOpenTableWritesNothing)
{
    const auto path = pathText(folder / "t.txt");
    kardo.SaveDB(path, false);
    EXPECT_TRUE(site.messages.empty());
    kardo.SaveDB(path, true);
    kardo.NewDB(3); // new, not open
    kardo.SaveDB(path, true);
    // Two messages for three calls: the first SaveDB asked for none.
    EXPECT_EQ(site.messages, (std::vector{kNotOpen, kNotOpen}));
    EXPECT_FALSE(std::filesystem::exists(folder / "t.txt"));
}

TEST_F(FileCommands, aSavedTableOpensAgainInAnotherControl)
{
    openTable(3, 4);
    // Quotes, a comma and a line break inside one cell must survive the round trip; the quotes
    // here are not directly followed by a comma, which would make the cell unstorable.
    table.write(2, 3, u"ООО \"Ромашка\" (г. Москва)\r\nул. Ленина, 1");
    table.write(1, 4, u"  ");
    const std::vector<std::u16string> saved = cellsOf(table);
    const auto path = pathText(folder / "t.txt");
    kardo.SaveDB(path, false);

    // Emptied first, so the cells compared at the end can come from nowhere but the file.
    table = RecordTable{};
    RecordingSite otherSite;
    Kardo other(otherSite, table);
    other.OpenDB(path);
    EXPECT_EQ(other.Count(), 4);
    EXPECT_EQ(other.CountFields(), 3);
    EXPECT_EQ(cellsOf(table), saved);
}

TEST_F(FileCommands, anEmptyOpenTableSavesAndOpensAgain)
{
    // Zero records is a valid table, unlike zero fields, which raises 9.
    kardo.OpenDB(file("empty.txt", "2\r\n0\r\n"));
    EXPECT_EQ(kardo.Count(), 0);
    EXPECT_TRUE(stateOf(kardo).tableOpen);
    const auto path = pathText(folder / "again.txt");
    kardo.SaveDB(path, false);
    EXPECT_EQ(readBytes(folder / "again.txt"), "2\r\n0\r\n");
    kardo.OpenDB(path);
    EXPECT_EQ(kardo.Count(), 0);
    EXPECT_EQ(kardo.CountFields(), 2);
}

TEST_F(FileCommands, saveRefusesAnUnstorableCellBeforeTouchingTheFile)
{
    openTable(2, 17);
    // The bad cell is the very last one, so a save that checked cells while writing would already
    // have replaced the old bytes.
    table.write(2, 17, u"Ромашка\", ООО");
    const std::vector<std::u16string> before = cellsOf(table);
    const auto path = file("t.txt", "old bytes");
    try {
        kardo.SaveDB(path, true);
        ADD_FAILURE() << "the table was saved";
    } catch (const Error& error) {
        EXPECT_EQ(error.number(), 5);
        EXPECT_EQ(error.description(), u"Поле 2 записи 17 нельзя сохранить в текстовом файле: кавычка перед запятой");
    }
    EXPECT_EQ(readBytes(folder / "t.txt"), "old bytes");
    EXPECT_EQ(cellsOf(table), before);
    EXPECT_TRUE(site.messages.empty()) << "a failed save confirms nothing";
    // One entry in the folder means the refused save left no temporary file beside the old one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST_F(FileCommands, saveErrorsReachTheCallerWithoutAMessageAndChangeNothing)
{
    openTable(2, 3);
    kardo.MoveLast();
    events = 0;
    const std::u16string inFolder = pathText(folder / "t.txt");
    struct Case {
        const char* what;
        std::u16string path;
        int error;
    };
    // Cut at its NUL, the third path would name a valid t.txt in the folder, hence the check after
    // the loop that no such file appeared. A lone surrogate has no valid UTF-8 form.
    const Case cases[] = {
        {"missing folder", pathText(folder / "no folder" / "t.txt"), 76},
        {"a folder", pathText(folder), 75},
        {"a NUL inside the name", inFolder + std::u16string(1, u'\0') + u"junk", 52},
        {"a lone surrogate", inFolder + std::u16string(1, char16_t(0xD800)), 52},
        {"an empty name", u"", 52},
    };
    const std::vector<std::u16string> before = cellsOf(table);
    for (const Case& c : cases) {
        expectError(c.error, [&] { kardo.SaveDB(c.path, true); });
        EXPECT_TRUE(site.messages.empty()) << c.what;
        EXPECT_EQ(cellsOf(table), before) << c.what;
        EXPECT_EQ(kardo.CurrentPosition(), 3) << c.what;
        EXPECT_TRUE(stateOf(kardo).tableOpen) << c.what;
        EXPECT_EQ(events, 0) << c.what;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "t.txt")) << "a name cut at its NUL must not be written";
    // Opening refuses such a name too: 52 rather than the 53 that a missing t.txt would give.
    expectError(52, [&] { kardo.OpenDB(inFolder + std::u16string(1, u'\0')); });
}

} // namespace
} // namespace kardovia::testing
