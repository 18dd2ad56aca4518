// A file whose first characters already tell that it cannot be a table is refused from them,
// however large it is; where the first characters tell nothing for certain, the whole file
// decides, and the number is the one the whole file gives.
#include "store/TableFile_p.h"

#include "TableFileSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kardovia::testing {
namespace {

struct HugeFile {
    const char* name;
    std::string start; // the rest is a hole, read as zero bytes
};

void PrintTo(const HugeFile& c, std::ostream* os)
{
    *os << c.name;
}

class HugeFileRefusal : public TemporaryFolderTest, public ::testing::WithParamInterface<HugeFile> {};

// Two gigabytes that take no disk; read whole, they would take twice that in memory.
TEST_P(HugeFileRefusal, isRefusedWithThirteenInAFewMegabytes)
{
    const auto path = folder / "huge.txt";
    writeBytes(path, GetParam().start);
    ASSERT_EQ(::truncate(path.c_str(), off_t(2) << 30), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(60);
        rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        int code = 0;
        try {
            (void)readTableFile(pathText(path));
        } catch (const Error& error) {
            code = error.number();
        }
        rusage after{};
        ::getrusage(RUSAGE_SELF, &after);
        const long grownKilobytes = after.ru_maxrss - before.ru_maxrss;
        ::_exit(code != 13 ? 1 : grownKilobytes >= 8 * 1024 ? 2 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_NE(WEXITSTATUS(status), 1) << "another error than 13";
    EXPECT_NE(WEXITSTATUS(status), 2) << "8 MB or more of memory taken";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, HugeFileRefusal,
                         ::testing::Values(HugeFile{"allZeros", ""}, HugeFile{"notACountThenZeros", "x\r\n"},
                                           HugeFile{"recordsNotACount", "2\r\n-x\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Counts whose first line runs past what is read first: the whole file tells its number.
struct LongCounts {
    const char* name;
    std::string bytes;
    int error; // 0: it loads, as one field of one record "a"
};

void PrintTo(const LongCounts& c, std::ostream* os)
{
    *os << c.name;
}

class LongCountLines : public ::testing::TestWithParam<LongCounts> {};

TEST_P(LongCountLines, areJudgedOnTheWholeFile)
{
    const LongCounts& c = GetParam();
    if (c.error != 0) {
        expectError(c.error, [&] { (void)parseTableFile(c.bytes); });
        return;
    }
    const RecordTable table = parseTableFile(c.bytes);
    EXPECT_EQ(table.fields(), 1);
    EXPECT_EQ(table.records(), 1);
    EXPECT_EQ(cellsOf(table), std::vector<std::u16string>{u"a"});
}

const std::string kLong(1000, ' ');
const std::string kZeros(1000, '0');
const std::string kOnes(1000, '1');

INSTANTIATE_TEST_SUITE_P(
    Files, LongCountLines,
    ::testing::Values(LongCounts{"spacesBeforeTheCount", kLong + "1\r\n1\r\n\"a\"\r\n", 0},
                      LongCounts{"spacesAfterTheCount", "1" + kLong + "\r\n1\r\n\"a\"\r\n", 0},
                      LongCounts{"zerosBeforeTheCount", kZeros + "1\r\n1\r\n\"a\"\r\n", 0},
                      LongCounts{"zerosBeforeTheRecordCount", "1\r\n" + kZeros + "1\r\n\"a\"\r\n", 0},
                      LongCounts{"signThenZeros", "+" + kZeros + "1\r\n1\r\n\"a\"\r\n", 0},
                      LongCounts{"onlySpaces", kLong, 13}, LongCounts{"spacesThenADigit", "1" + kLong + "2\r\n", 13},
                      LongCounts{"manyDigits", kOnes + "\r\n1\r\n", 6},
                      LongCounts{"manyDigitsThenALetter", kOnes + "x\r\n1\r\n", 13},
                      LongCounts{"manyZerosAreZero", kZeros + "\r\n1\r\n", 9},
                      LongCounts{"manyZerosThenALetter", kZeros + "x\r\n1\r\n", 13},
                      LongCounts{"manyRecordDigits", "1\r\n" + kOnes + "\r\n", 6},
                      LongCounts{"recordCountAtTheVeryEnd", "1\r\n" + kZeros + "1", 62},
                      LongCounts{"fieldsZeroBeforeARecordLetter", "0\r\nx" + kLong, 9}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kardovia::testing
