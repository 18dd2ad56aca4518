/*
 * Checks the text format of record tables from both sides: the bytes formatTableFile makes, the
 * cells parseTableFile gets out of them, and the same work done on real files by writeTableFile
 * and readTableFile. Tables are built with makeTable, and most checks are parameterized, with the
 * cases listed after the test that runs them. What the writer refuses and what the reader
 * tolerates belong together: a cell is refused when its text could not be read back as it was. The
 * disk tests add the error numbers for bad paths and check that a failed save changes nothing in
 * the folder.
 */
#include "store/TableFile_p.h"

#include "TableFileSupport.h"
#include "store/CodePage1251_p.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kardovia::testing {
namespace {

using Texts = std::vector<std::u16string>;

TEST(TableFileWriter, writesCountsThenQuotedCellsRecordAfterRecord)
{
    // An empty cell is still written, as a bare pair of quotes, so the cells after it keep their
    // places.
    EXPECT_EQ(formatTableFile(makeTable(2, 2, {u"A", u"B", u"", u"C"})),
              "2\r\n2\r\n\"A\"\r\n\"B\"\r\n\"\"\r\n\"C\"\r\n");
    EXPECT_EQ(formatTableFile(makeTable(1, 3, {u"x", u"y", u"z"})), "1\r\n3\r\n\"x\"\r\n\"y\"\r\n\"z\"\r\n");
    // Without records the file is the two counts and nothing more.
    EXPECT_EQ(formatTableFile(makeTable(4, 0, {})), "4\r\n0\r\n");
}

TEST(TableFileWriter, writesTextsAsTheyAreInCodePage1251)
{
    // Quotes, commas and line breaks inside a cell are neither doubled nor escaped. The expected
    // literal is split after \xB9 because a hex escape takes every hex digit that follows and
    // would swallow the 1.
    EXPECT_EQ(formatTableFile(makeTable(1, 1, {u"ООО \"Ромашка\" №1, a\r\nb"})),
              "1\r\n1\r\n\"\xCE\xCE\xCE \"\xD0\xEE\xEC\xE0\xF8\xEA\xE0\" \xB9"
              "1, a\r\nb\"\r\n");
}

// A table large enough to be formatted in several runs at once gives the bytes one run would,
// and the cell it refuses is the first in the file's order, whichever run meets it first.
TEST(TableFileWriter, aLargeTableIsWrittenAsOneRunWouldWriteItAndRefusesItsFirstBadCell)
{
    constexpr int kFields = 7;
    constexpr int kRecords = 20000;
    Texts texts;
    std::string expected = "7\r\n20000\r\n";
    for (int r = 1; r <= kRecords; ++r) {
        for (int f = 1; f <= kFields; ++f) {
            // The padding gives cells different lengths: field 3 of record 10 is "3.10x", as 10 %
            // 9 is 1. Runs joined in the wrong order, or a cell lost between two of them, would
            // change the bytes.
            const std::string cell = std::to_string(f) + "." + std::to_string(r) + std::string(std::size_t(r % 9), 'x');
            texts.emplace_back(cell.begin(), cell.end());
            expected += '"' + cell + "\"\r\n";
        }
    }
    RecordTable table = makeTable(kFields, kRecords, texts);
    EXPECT_EQ(formatTableFile(table), expected);

    // Three bad cells, far apart and not set in file order. Records come before fields in that
    // order, so record 12001 is the one to be named, although its field number is the highest of
    // the three.
    table.write(3, 19000, u"ü");
    table.write(5, 12001, u"\"\r");
    table.write(2, 15000, u"ü");
    try {
        (void)formatTableFile(table);
        ADD_FAILURE() << "the table was written";
    } catch (const Error& error) {
        EXPECT_EQ(error.number(), 5);
        EXPECT_TRUE(error.description().starts_with(u"Поле 5 записи 12001 ")) << toUtf8(error.description());
    }
}

// A cell the writer must refuse. The test compares the whole description, so reason has to match
// to its last character.
struct Unstorable {
    const char* name;
    std::u16string text;
    std::u16string reason; // what the refusal says after the field and the record
};

// Cases show by name in test listings.
void PrintTo(const Unstorable& c, std::ostream* os)
{
    *os << c.name;
}

class TableFileRefusal : public ::testing::TestWithParam<Unstorable> {};

TEST_P(TableFileRefusal, namesTheFieldRecordAndWhatTheReaderCouldNotReadBack)
{
    // Every other cell can be stored, so the refusal can only be about this one: 16 * 2 + 1 = 33,
    // the last of the 34 cells.
    Texts texts(2 * 17, u"ok");
    texts[16 * 2 + 1] = GetParam().text; // field 2 of record 17
    const RecordTable table = makeTable(2, 17, texts);
    try {
        (void)formatTableFile(table);
        ADD_FAILURE() << "the cell was written";
    } catch (const Error& error) {
        EXPECT_EQ(error.number(), 5);
        EXPECT_EQ(error.description(), u"Поле 2 записи 17 нельзя сохранить в текстовом файле: " + GetParam().reason);
    }
}

// Starts with a space because it follows the character or its code directly.
const std::u16string kNotInCodePage = u" не входит в кодовую страницу 1251";

// A quote followed by a comma or a line break is how the reader recognizes the end of a quoted
// cell, so such text inside a cell would cut it short. A character outside the basic plane is two
// UTF-16 units but is named as one code point; half of such a pair cannot be shown and is named by
// its code alone.
INSTANTIATE_TEST_SUITE_P(
    Cells, TableFileRefusal,
    ::testing::Values(Unstorable{"quoteComma", u"ООО \"Ромашка\", Тверь", u"кавычка перед запятой"},
                      Unstorable{"quoteCr", u"a\"\rb", u"кавычка перед переводом строки"},
                      Unstorable{"quoteLf", u"\"\n", u"кавычка перед переводом строки"},
                      // The first character the code page lacks is the one named.
                      Unstorable{"german", u"Müller Straße", u"символ «ü» (U+00FC)" + kNotInCodePage},
                      Unstorable{"chinese", u"中", u"символ «中» (U+4E2D)" + kNotInCodePage},
                      Unstorable{"latinWithAccent", u"é", u"символ «é» (U+00E9)" + kNotInCodePage},
                      Unstorable{"outsideTheBasicPlane", u"a\U0001F600",
                                 u"символ «\U0001F600» (U+1F600)" + kNotInCodePage},
                      Unstorable{"loneSurrogate", u"\xD800", u"символ U+D800" + kNotInCodePage},
                      Unstorable{"loneLowSurrogate", u"x\xDC00y", u"символ U+DC00" + kNotInCodePage}),
    [](const auto& info) { return std::string(info.param.name); });

// Every character of the code page, in one cell and spread one per cell.
std::u16string everyCharacter()
{
    // In byte order the quote (0x22) is followed by # (0x23), not by a comma or a line break, so
    // the whole string can be stored as a single cell.
    std::u16string text;
    for (int b = 0; b < 256; ++b) {
        text += decode1251(static_cast<unsigned char>(b));
    }
    return text;
}

// texts needs fields * records entries: with fewer makeTable throws, with more the comparison of
// cells fails.
struct RoundTrip {
    const char* name;
    Integer fields;
    Integer records;
    Texts texts;
};

// Cases show by name in test listings.
void PrintTo(const RoundTrip& c, std::ostream* os)
{
    *os << c.name;
}

class TableFileRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Formatting the parsed table again must give the same bytes, which shows that reading lost
// nothing the writer depends on.
TEST_P(TableFileRoundTrip, readsBackTheSameCountsAndTexts)
{
    const auto& c = GetParam();
    const std::string bytes = formatTableFile(makeTable(c.fields, c.records, c.texts));
    const RecordTable back = parseTableFile(bytes);
    EXPECT_EQ(back.fields(), c.fields);
    EXPECT_EQ(back.records(), c.records);
    EXPECT_EQ(cellsOf(back), c.texts);
    EXPECT_EQ(formatTableFile(back), bytes);
}

// Gives 256 texts, exactly what the 16 by 16 case needs.
Texts oneCharacterPerCell()
{
    Texts texts;
    for (char16_t c : everyCharacter()) {
        texts.emplace_back(1, c);
    }
    return texts;
}

// A table whose file (about 2.4 MB) is large enough to load on several threads where the
// machine has them, and to decode on a thread of its own where it has fewer.
Texts manyTexts()
{
    // 60000 texts fill 6 fields of 10000 records. The number makes each cell distinct, so a
    // swapped or repeated cell shows, and the quotes, comma, line break and trailing spaces put
    // the hard parts of the format all through the file.
    Texts texts;
    for (int i = 0; i < 60000; ++i) {
        texts.push_back(u"ООО \"Ромашка\" №" + fromUtf8(std::to_string(i)) + u", г. Москва\r\n" +
                        std::u16string(static_cast<std::size_t>(i % 9), u' '));
    }
    return texts;
}

// A quote may end a cell: the text of one quote is written as three quotes and a line end. The
// second is followed by another quote and so belongs to the text; the third stands before the line
// end and closes the cell. Cells of spaces survive because only unquoted items are trimmed.
INSTANTIATE_TEST_SUITE_P(
    Texts, TableFileRoundTrip,
    ::testing::Values(RoundTrip{"emptyCells", 3, 2, {u"", u"", u"", u"a", u"", u""}},
                      RoundTrip{"commasAndSpaces", 2, 2, {u"a, b", u",", u"  lead", u"trail  "}},
                      RoundTrip{"onlySpaces", 1, 2, {u" ", u"   "}},
                      RoundTrip{"quotes", 2, 3, {u"ООО \"Ромашка\"", u"\"", u"\"\"", u"\"start", u"end\"", u"a\"b\"c"}},
                      RoundTrip{"lineBreaks", 2, 2, {u"a\r\nb", u"\r\n", u"\n", u"x\ry"}},
                      RoundTrip{"quoteAfterABreak", 1, 2, {u"\r\n\"", u"a\n\"b"}},
                      RoundTrip{"countLookalikes", 1, 2, {u"2", u"-1"}},
                      RoundTrip{"everyCharacterInOneCell", 1, 1, {everyCharacter()}},
                      RoundTrip{"everyCharacterOnePerCell", 16, 16, oneCharacterPerCell()},
                      RoundTrip{"emptyTable", 5, 0, {}}, RoundTrip{"largeFile", 6, 10000, manyTexts()}),
    [](const auto& info) { return std::string(info.param.name); });

// File bytes written by hand, with the counts and cells the reader must find in them. Many have
// forms the writer does not produce, such as unquoted items, commas between cells or bare line
// feeds.
struct Tolerated {
    const char* name;
    std::string bytes;
    Integer fields;
    Integer records;
    Texts texts;
};

// Cases show by name in test listings.
void PrintTo(const Tolerated& c, std::ostream* os)
{
    *os << c.name;
}

class TableFileReader : public ::testing::TestWithParam<Tolerated> {};

TEST_P(TableFileReader, readsItemsOneAfterAnother)
{
    const auto& c = GetParam();
    const RecordTable table = parseTableFile(c.bytes);
    EXPECT_EQ(table.fields(), c.fields);
    EXPECT_EQ(table.records(), c.records);
    EXPECT_EQ(cellsOf(table), c.texts);
}

// Reading stops once the promised cells are filled: in unquotedItemsAreTrimmed the table has 2
// cells, so y is left over. Where no later quote stands before a comma or line end, the very next
// quote closes the cell and the rest of its line is skipped: "a"b c gives a. With no further quote
// at all, the cell runs to the end of the file.
INSTANTIATE_TEST_SUITE_P(
    Files, TableFileReader,
    ::testing::Values(
        Tolerated{"commaSeparates", "2,2\r\n\"a\",\"b\"\r\n\"c\",\"d\"\r\n", 2, 2, {u"a", u"b", u"c", u"d"}},
        Tolerated{"itemsCrossLines", "2\r\n2\r\n\"a\",\"b\",\"c\"\r\n\"d\"", 2, 2, {u"a", u"b", u"c", u"d"}},
        Tolerated{"unquotedItemsAreTrimmed", "2\r\n1\r\n  plain text  \r\n x , y\r\n", 2, 1, {u"plain text", u"x"}},
        Tolerated{"spacesAroundCounts", "  3 \r\n 1\r\na,b,c\r\n", 3, 1, {u"a", u"b", u"c"}},
        Tolerated{"bareLineFeeds", "1\n2\n\"a\"\n\"b\"\n", 1, 2, {u"a", u"b"}},
        Tolerated{"signedAndZeroPaddedCounts", "+01\r\n002\r\nx\r\ny\r\n", 1, 2, {u"x", u"y"}},
        Tolerated{"emptyLineIsAnEmptyItem", "1\r\n2\r\n\r\n\"b\"\r\n", 1, 2, {u"", u"b"}},
        Tolerated{"anythingAfterTheLastCellIsIgnored", "1\r\n1\r\n\"a\"\r\ngarbage\"\r\n", 1, 1, {u"a"}},
        Tolerated{"noFinalLineEnd", "1\r\n1\r\n\"a\"", 1, 1, {u"a"}},
        Tolerated{"unclosedQuoteFallsBackToTheNextQuote", "1\r\n2\r\n\"a\"b c\r\n\"d\"x\r\n", 1, 2, {u"a", u"d"}},
        Tolerated{"unclosedQuoteRunsToTheEnd", "1\r\n1\r\n\"abc", 1, 1, {u"abc"}},
        Tolerated{"recordCountZeroIsAnEmptyTable", "3\r\n0\r\n", 3, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The extents are the room allocated, the counts what is in use. For no records the room is still
// one record, the same shape makeTable builds.
TEST(TableFileReader, keepsOneRecordOfCellsForAnEmptyTable)
{
    const RecordTable empty = parseTableFile("3\r\n0\r\n");
    EXPECT_EQ(empty.fieldExtent(), 3);
    EXPECT_EQ(empty.recordExtent(), 1);

    const RecordTable full = parseTableFile("2\r\n2\r\n\"a\"\r\n\"b\"\r\n\"c\"\r\n\"d\"\r\n");
    EXPECT_EQ(full.recordExtent(), 2);
}

// Bytes that cannot be read as a table, and the error number they must raise.
struct Broken {
    const char* name;
    std::string bytes;
    int error;
};

// Cases show by name in test listings.
void PrintTo(const Broken& c, std::ostream* os)
{
    *os << c.name;
}

class TableFileBroken : public ::testing::TestWithParam<Broken> {};

TEST_P(TableFileBroken, raisesTheErrorOfItsFault)
{
    expectError(GetParam().error, [&] { (void)parseTableFile(GetParam().bytes); });
}

// 13 is for a count that is not a plain whole number, 6 for one outside 16 bits, 9 for one too
// small, 62 for a file that ends too early. Range comes before sign: -32769 gives 6, -1 gives 9.
// The line end after the last cell does not begin another, empty cell. The huge claim is over a
// thousand million cells and must still fail with 62. In the large file, substr(8) drops
// "6\r\n10000", so 10001 records are promised and 10000 are there.
INSTANTIATE_TEST_SUITE_P(
    Files, TableFileBroken,
    ::testing::Values(Broken{"emptyFile", "", 62}, Broken{"noRecordCount", "2\r\n", 62},
                      Broken{"fieldCountText", "two\r\n1\r\n\"a\"\r\n", 13},
                      Broken{"fieldCountFraction", "1.5\r\n1\r\n\"a\"\r\n", 13},
                      Broken{"fieldCountQuoted", "\"1\"\r\n1\r\n\"a\"\r\n", 13},
                      Broken{"fieldCountEmpty", "\r\n1\r\n\"a\"\r\n", 13}, Broken{"lonelySign", "-\r\n", 13},
                      Broken{"recordCountText", "1\r\n1x\r\n\"a\"\r\n", 13},
                      Broken{"fieldCountOver16Bits", "32768\r\n1\r\n\"a\"\r\n", 6},
                      Broken{"recordCountHuge", "1\r\n99999999999999999999999\r\n", 6},
                      Broken{"recordCountBelow16Bits", "1\r\n-32769\r\n", 6}, Broken{"fieldCountZero", "0\r\n1\r\n", 9},
                      Broken{"fieldCountNegative", "-3\r\n1\r\n", 9}, Broken{"recordCountNegative", "2\r\n-1\r\n", 9},
                      Broken{"fewerCellsThanPromised", "2\r\n2\r\n\"a\"\r\n\"b\"\r\n\"c\"\r\n", 62},
                      Broken{"endsAfterTheLastLineEnd", "1\r\n2\r\n\"a\"\r\n", 62},
                      Broken{"hugeClaimInATinyFile", "32767\r\n32767\r\n\"a\"\r\n", 62},
                      Broken{"largeFilePromisingOneRecordMore",
                             "6\r\n10001" + formatTableFile(makeTable(6, 10000, manyTexts())).substr(8), 62}),
    [](const auto& info) { return std::string(info.param.name); });

// The file functions: errors with the platform's numbers, and nothing changed by a failure.
using TableFileOnDisk = TemporaryFolderTest;

// The second save is shorter than the first, so any tail of the old contents would show in the
// bytes.
TEST_F(TableFileOnDisk, writesAndReadsAFile)
{
    const RecordTable table = makeTable(2, 2, {u"A", u"B", u"", u"C"});
    const auto path = folder / "база.txt";
    writeTableFile(pathText(path), table);
    EXPECT_EQ(readBytes(path), "2\r\n2\r\n\"A\"\r\n\"B\"\r\n\"\"\r\n\"C\"\r\n");
    EXPECT_EQ(cellsOf(readTableFile(pathText(path))), cellsOf(table));
    EXPECT_EQ(namesInFolder(), std::vector<std::string>{"база.txt"}) << "no temporary file is left behind";

    writeTableFile(pathText(path), makeTable(1, 1, {u"new"}));
    EXPECT_EQ(readBytes(path), "1\r\n1\r\n\"new\"\r\n");
    EXPECT_EQ(namesInFolder(), std::vector<std::string>{"база.txt"});
}

TEST_F(TableFileOnDisk, replacingAFileKeepsItsPermissions)
{
    const auto path = folder / "t.txt";
    writeBytes(path, "old");
    ::chmod(path.c_str(), 0640);
    // 0640 is not what a new file gets under the common umask of 022, so a replacement left with
    // default permissions would be noticed.
    writeTableFile(pathText(path), makeTable(1, 1, {u"x"}));
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
}

TEST_F(TableFileOnDisk, savingThroughALinkReplacesTheFileItPointsTo)
{
    const auto real = folder / "real.txt";
    const auto link = folder / "link.txt";
    writeBytes(real, "old");
    std::filesystem::create_symlink(real, link);
    writeTableFile(pathText(link), makeTable(1, 1, {u"x"}));
    // Replacing the link itself would leave a regular file here and the old bytes in real.txt.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readBytes(real), "1\r\n1\r\n\"x\"\r\n");
}

// The bytes are written while they are still being made; a cell that cannot be stored is the
// error all the same, wherever the table was to go, and the old file stays as it was.
TEST_F(TableFileOnDisk, aCellThatCannotBeStoredIsTheErrorWhereverTheTableWasToGo)
{
    // Index 8 * 29000 + 3 is field 4 of record 29001 out of 30000.
    Texts texts(8 * 30000, u"ok");
    texts[8 * 29000 + 3] = u"ü"; // late in the file, so that much of it is written first
    const RecordTable table = makeTable(8, 30000, texts);
    const auto existing = folder / "old.txt";
    writeBytes(existing, "old");
    // Nothing reads from this pipe, so a save that simply opened it for writing would wait for
    // ever.
    const auto fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // With a table that can be stored, the missing folder would raise 76; here the cell's error
    // must win over the target's.
    const std::filesystem::path targets[] = {existing, folder / "missing" / "t.txt", fifo, folder / "new.txt"};
    for (const auto& target : targets) {
        expectError(5, [&] { writeTableFile(pathText(target), table); });
    }
    // The length is given because a view made from the literal alone would end at the null
    // character, leaving the valid name "bad".
    expectError(5, [&] { writeTableFile(std::u16string_view(u"bad\0name", 8), table); });
    EXPECT_EQ(readBytes(existing), "old");
    // The pipe is still there, and neither new.txt nor a temporary file has appeared.
    EXPECT_EQ(namesInFolder(), (std::vector<std::string>{"fifo", "old.txt"}));
}

// 53 is a missing file in a folder that exists, 76 a path whose folder is missing or is really a
// file, 75 a folder given as the file, 52 an empty name. A fault in the contents keeps the number
// parsing gives it, here 62.
TEST_F(TableFileOnDisk, readErrorsHaveThePlatformNumbers)
{
    expectError(53, [&] { (void)readTableFile(pathText(folder / "missing.txt")); });
    expectError(76, [&] { (void)readTableFile(pathText(folder / "no folder" / "t.txt")); });
    expectError(75, [&] { (void)readTableFile(pathText(folder)); });
    expectError(52, [&] { (void)readTableFile(u""); });
    writeBytes(folder / "file", "1\r\n1\r\n\"a\"\r\n");
    expectError(76, [&] { (void)readTableFile(pathText(folder / "file" / "t.txt")); });
    writeBytes(folder / "short.txt", "1\r\n2\r\n\"a\"\r\n");
    expectError(62, [&] { (void)readTableFile(pathText(folder / "short.txt")); });
}

// Bad paths raise the same numbers as in reading. The last save has a good path and a bad cell, so
// it is the one that could harm the existing file; the checks after it cover both its bytes and
// stray temporary files.
TEST_F(TableFileOnDisk, failedWritesLeaveTheFolderAsItWas)
{
    const auto path = folder / "t.txt";
    writeBytes(path, "old bytes");
    const RecordTable table = makeTable(1, 1, {u"x"});
    expectError(76, [&] { writeTableFile(pathText(folder / "no folder" / "t.txt"), table); });
    expectError(75, [&] { writeTableFile(pathText(folder), table); });
    expectError(76, [&] { writeTableFile(pathText(path / "t.txt"), table); });
    expectError(52, [&] { writeTableFile(u"", table); });
    expectError(5, [&] { writeTableFile(pathText(path), makeTable(1, 1, {u"中"})); });
    EXPECT_EQ(readBytes(path), "old bytes");
    EXPECT_EQ(namesInFolder(), std::vector<std::string>{"t.txt"});
}

} // namespace
} // namespace kardovia::testing
