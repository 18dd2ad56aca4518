// Opening and saving with too little address space left: the members raise error 7 and
// change nothing, whichever allocation fails. Each case runs in a child process, since the
// limit holds for a whole process.
#include "control/Kardo.h"
#include "store/TableFile.h"

#include "store/TableFileSupport.h"
#include "support/RecordingSite.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A control given a table by `prepare`, then `operation` run on it with the address space
// limited to what the process takes by then and `room` bytes more. The error number it raised
// (0 for none), or one of the codes above. The blocks that must fail are larger than the
// allocator's arenas, which reserve their address space beforehand and can hand out up to
// 64 MB of it past any limit.
int underLimit(std::size_t room, const std::function<void(Kardo&)>& prepare,
               const std::function<void(Kardo&)>& operation, const std::function<bool(const Kardo&)>& unchanged)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(60);
        RecordingSite site;
        Kardo kardo(site);
        prepare(kardo);
        // The helper threads are started before the limit, as a host that loaded before has them.
        (void)parseTableFile("1\r\n1\r\n\"" + std::string(1 << 20, 'x') + "\"\r\n");
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        const rlim_t unlimited = limit.rlim_cur;
        limit.rlim_cur = addressSpaceNow() + room;
        ::setrlimit(RLIMIT_AS, &limit);
        int code = 0;
        try {
            operation(kardo);
        } catch (const Error& error) {
            code = error.number();
        } catch (...) {
            code = kThrewSomethingElse;
        }
        limit.rlim_cur = unlimited;
        ::setrlimit(RLIMIT_AS, &limit);
        ::_exit(unchanged(kardo) ? code : kChangedTheTable);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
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

} // namespace
} // namespace kardovia::testing
