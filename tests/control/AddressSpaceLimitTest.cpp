// Opening, saving and every other member with too little address space left: the members
// raise error 7 and change nothing, whichever allocation fails. Each case runs in a child
// process, since the limit holds for a whole process.
#include "control/Kardo.h"
#include "control/KardoNavigator_p.h"
#include "store/TableFile_p.h"
#include "store/TableObserver.h"

#include "store/TableFileSupport.h"
#include "support/RecordingSite.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define KARDOVIA_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KARDOVIA_UNDER_ASAN 1
#endif
#endif

namespace kardovia::testing {
namespace {

namespace fs = std::filesystem;

const std::string kOldBytes = "1\r\n1\r\n\"old\"\r\n";
constexpr int kThrewSomethingElse = 251;
constexpr int kChangedTheTable = 252;

std::size_t addressSpaceNow()
{
    std::size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// The address space limited to what the process takes by now and `room` bytes more; returns
// the limit it had. The blocks that must fail are larger than the allocator's arenas, which
// reserve their address space beforehand and can hand out up to 64 MB of it past any limit.
rlim_t limitAddressSpace(std::size_t room)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    const rlim_t unlimited = limit.rlim_cur;
    limit.rlim_cur = addressSpaceNow() + room;
    ::setrlimit(RLIMIT_AS, &limit);
    return unlimited;
}

void restoreAddressSpace(rlim_t unlimited)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = unlimited;
    ::setrlimit(RLIMIT_AS, &limit);
}

// The helper threads are started before the limit, as a host that loaded before has them.
void startHelperThreads()
{
    (void)parseTableFile("1\r\n1\r\n\"" + std::string(1 << 20, 'x') + "\"\r\n");
}

// The error number `operation` raised (0 for none), or kThrewSomethingElse.
int errorNumberOf(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const Error& error) {
        return error.number();
    } catch (...) {
        return kThrewSomethingElse;
    }
    return 0;
}

int exitCodeOf(pid_t child)
{
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// A control given a table by `prepare`, then `operation` run on it with the address space
// limited to what the process takes by then and `room` bytes more. The error number it raised
// (0 for none), or one of the codes above.
int underLimit(std::size_t room, const std::function<void(Kardo&)>& prepare,
               const std::function<void(Kardo&)>& operation, const std::function<bool(const Kardo&)>& unchanged)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(60);
        RecordingSite site;
        Kardo kardo(site);
        prepare(kardo);
        startHelperThreads();
        const rlim_t unlimited = limitAddressSpace(room);
        const int code = errorNumberOf([&] { operation(kardo); });
        restoreAddressSpace(unlimited);
        ::_exit(unchanged(kardo) ? code : kChangedTheTable);
    }
    return exitCodeOf(child);
}

class AddressSpaceLimit : public TemporaryFolderTest {
  protected:
    void SetUp() override
    {
#if defined(KARDOVIA_UNDER_ASAN)
        GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit would leave";
#endif
        TemporaryFolderTest::SetUp();
    }
};

// The file's text fits; the cells, four times as large, do not.
TEST_F(AddressSpaceLimit, openingRaisesSevenAndKeepsTheTable)
{
    writeBytes(folder / "old.txt", kOldBytes);
    const int fields = 200;
    const int records = 32767;
    std::string bytes = std::to_string(fields) + "\r\n" + std::to_string(records) + "\r\n";
    for (int k = 0; k < fields * records; ++k) {
        bytes += "\r\n"; // an empty item
    }
    writeBytes(folder / "large.txt", bytes);

    const int outcome = underLimit(
        48 << 20, [&](Kardo& kardo) { kardo.OpenDB(pathText(folder / "old.txt")); },
        [&](Kardo& kardo) { kardo.OpenDB(pathText(folder / "large.txt")); },
        [](const Kardo& kardo) { return kardo.Count() == 1 && kardo.Fields(1) == Variant(u"old"); });
    EXPECT_EQ(outcome, 7) << "251: not a kardovia::Error; 252: the table changed";
}

// One cell of seventy million characters is formatted into a block of its own, which does not fit.
TEST_F(AddressSpaceLimit, savingALargeCellRaisesSevenAndKeepsTheFileAndTheTable)
{
    const std::size_t cellSize = 70'000'000;
    writeBytes(folder / "large.txt", "1\r\n1\r\n\"" + std::string(cellSize, '\xE6') + "\"\r\n");
    writeBytes(folder / "saved.txt", kOldBytes);

    const int outcome = underLimit(
        16 << 20, [&](Kardo& kardo) { kardo.OpenDB(pathText(folder / "large.txt")); },
        [&](Kardo& kardo) { kardo.SaveDB(pathText(folder / "saved.txt"), false); },
        [&](const Kardo& kardo) { return kardo.Count() == 1 && sharedTable().read(1, 1).size() == cellSize; });
    EXPECT_EQ(outcome, 7) << "251: not a kardovia::Error; 252: the table changed";
    EXPECT_TRUE(readBytes(folder / "saved.txt") == kOldBytes) << "the file changed";
    EXPECT_EQ(namesInFolder(), (std::vector<std::string>{"large.txt", "saved.txt"}));
}

// Seventy million characters, 140 MB as the table holds them: made before the limit, as a
// host holds the texts it passes.
const std::u16string& largeText()
{
    static const std::u16string text(70'000'000, u'x');
    return text;
}

struct Heard : TableObserver {
    void tableChanged(const TableChange&) override { ++announcements; }
    int announcements = 0;
};

// All a member could change, and every event it could make, as one comparable value.
struct ControlState {
    Integer records = 0;
    Integer fields = 0;
    Integer position = 0;
    bool open = false;
    bool made = false;
    std::u16string caption;
    std::vector<std::u16string> cells;
    std::size_t notifications = 0;
    std::size_t messages = 0;
    int changePositions = 0;
    int announcements = 0;
    bool operator==(const ControlState&) const = default;
};

struct MemberCase {
    const char* name;
    std::size_t room;
    std::function<void(Kardo&)> prepare;
    std::function<void(Kardo&)> operation;
    int expected; // 7, or 0 for a member that must now need no large block
};

// Runs a case in a child: the exit code is the error number raised, kThrewSomethingElse, or
// kChangedTheTable when a member that failed changed anything or made any event.
int outcomeOf(const MemberCase& memberCase)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(60);
        RecordingSite site;
        Kardo kardo(site);
        Heard heard;
        addTableObserver(heard);
        int changePositions = 0;
        (void)kardo.connectChangePosition([&] { ++changePositions; });
        memberCase.prepare(kardo);
        const auto stateNow = [&] {
            ControlState state{kardo.Count(),
                               kardo.CountFields(),
                               kardo.CurrentPosition(),
                               stateOf(kardo).tableOpen,
                               stateOf(kardo).tableNew,
                               kardo.Caption(),
                               {},
                               site.notifications.size(),
                               site.messages.size(),
                               changePositions,
                               heard.announcements};
            for (int record = 1; record <= sharedTable().records(); ++record) {
                for (int field = 1; field <= sharedTable().fields(); ++field) {
                    state.cells.emplace_back(sharedTable().read(field, record));
                }
            }
            return state;
        };
        const ControlState before = stateNow();
        startHelperThreads();
        const rlim_t unlimited = limitAddressSpace(memberCase.room);
        const int code = errorNumberOf([&] { memberCase.operation(kardo); });
        restoreAddressSpace(unlimited);
        const bool unchanged = code == 0 || stateNow() == before;
        removeTableObserver(heard);
        ::_exit(unchanged ? code : kChangedTheTable);
    }
    return exitCodeOf(child);
}

void makeTwoFields(Kardo& kardo)
{
    kardo.NewDB(2);
    (void)largeText();
}

void openTwoRecords(Kardo& kardo)
{
    makeTwoFields(kardo);
    kardo.AddEntries(u"a", u"b");
    kardo.AddEntries(u"c", u"d");
    Integer second = 2;
    kardo.MoveTo(second);
}

void addLarge(Kardo& kardo)
{
    kardo.AddEntries(Variant(u"first"), Variant::borrowedText(largeText()));
}

void editLarge(Kardo& kardo)
{
    kardo.EditEntries(Variant::borrowedText(largeText()), Variant(u"second"));
}

// 16 MB of room: not even the record's own copy of a text fits. 200 MB: the copies fit, the
// table's room for them does not.
const std::array kMemberCases{
    MemberCase{"adding where the texts cannot be copied", 16 << 20, makeTwoFields, addLarge, 7},
    MemberCase{"adding where the table has no room for the texts", 200 << 20, makeTwoFields, addLarge, 7},
    MemberCase{"adding to an open table", 16 << 20, openTwoRecords, addLarge, 7},
    MemberCase{"editing where the texts cannot be copied", 16 << 20, openTwoRecords, editLarge, 7},
    MemberCase{"editing where the table has no room for the texts", 200 << 20, openTwoRecords, editLarge, 7},
    MemberCase{"a caption that cannot be copied", 16 << 20, openTwoRecords,
               [](Kardo& kardo) { kardo.setCaption(largeText()); }, 7},
    MemberCase{"reading a cell that cannot be copied", 16 << 20,
               [](Kardo& kardo) {
                   openTwoRecords(kardo);
                   kardo.EditEntries(Variant(u"e"), Variant::borrowedText(largeText()));
               },
               [](Kardo& kardo) { (void)kardo.Fields(2); }, 7},
};

TEST_F(AddressSpaceLimit, everyMemberRaisesSevenAndChangesNothing)
{
    for (const MemberCase& memberCase : kMemberCases) {
        EXPECT_EQ(outcomeOf(memberCase), memberCase.expected)
            << memberCase.name << " (251: not a kardovia::Error; 252: something changed)";
    }
}

// Renumbering the label reads a long caption where it stands: a move under one needs no
// copy of it, so it cannot fail after the record was added.
TEST_F(AddressSpaceLimit, renumberingALongCaptionNeedsNoCopyOfIt)
{
    const int outcome = underLimit(
        16 << 20,
        [](Kardo& kardo) {
            kardo.NewDB(1);
            kardo.AddEntries(u"a");
            kardo.setCaption(std::u16string(RecordPrefix) + largeText());
        },
        [](Kardo& kardo) { kardo.AddEntries(u"b"); },
        [](const Kardo& kardo) { return kardo.Count() == 2 && kardo.Caption() == u"Запись № 1"; });
    EXPECT_EQ(outcome, 0) << "251: not a kardovia::Error; 252: the record or the label not as after an add";
}

} // namespace
} // namespace kardovia::testing
