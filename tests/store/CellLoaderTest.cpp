#include "store/CellLoader_p.h"

#include "ground/Text.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kardovia {
namespace {

// What a load gave: every cell's text in UTF-8, or the number of the error it raised.
struct Outcome {
    std::vector<std::string> cells;
    int error = 0;

    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& outcome, std::ostream* os)
{
    *os << "error " << outcome.error << ", " << outcome.cells.size() << " cells";
}

Outcome load(const std::string& body, int fields, int records, std::size_t stretches)
{
    Outcome outcome;
    try {
        // Read through a copy, which takes exactly the characters the load counted.
        const RecordTable loaded = loadCells(body, 0, fields, records, stretches);
        const RecordTable table = loaded;
        for (int r = 1; r <= records; ++r) {
            for (int f = 1; f <= fields; ++f) {
                outcome.cells.push_back(toUtf8(table.read(f, r)));
            }
        }
    } catch (const Error& error) {
        outcome.error = error.number();
    }
    return outcome;
}

std::string repeated(const std::string& unit, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += unit;
    }
    return text;
}

struct Body {
    const char* name;
    std::string bytes; // everything after the two count lines
    int fields;
    int records;
};

void PrintTo(const Body& c, std::ostream* os)
{
    *os << c.name;
}

// Files whose stretches start where a guess can go wrong: texts that hold a quote and a line
// end, items that are not quoted, items on one line, items that the fallback rule ends.
class CellLoaderStretches : public ::testing::TestWithParam<Body> {};

TEST_P(CellLoaderStretches, giveTheTableOfASingleWalkHoweverTheFileIsCut)
{
    const Body& c = GetParam();
    const Outcome single = load(c.bytes, c.fields, c.records, 1);
    if (single.error == 0) {
        ASSERT_EQ(single.cells.size(), static_cast<std::size_t>(c.fields * c.records));
    }
    for (std::size_t stretches = 2; stretches <= 9; ++stretches) {
        EXPECT_EQ(load(c.bytes, c.fields, c.records, stretches), single) << stretches << " stretches";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, CellLoaderStretches,
    ::testing::Values(
        Body{"quotedLines", repeated("\"Иванов, \"ООО\"\"\r\n\"\"\r\n\"a b\"\r\n", 40), 3, 40},
        Body{"textsStartingWithALineEnd", repeated("\"\r\n\"\r\nx\"\r\n\"\r\n\"\r\n", 30), 2, 30},
        Body{"textsHoldingAQuoteAndALineEnd", repeated("\"a\"\r\n\"b\"\r\n", 50), 1, 100},
        Body{"unquotedAndOnOneLine", repeated("  a , b,\"c\",d\r\n", 25), 4, 25},
        Body{"fallbackItems", repeated("\"ab\"cd,\"e\"\"f\r\n", 30), 2, 30},
        Body{"moreItemsThanCells", repeated("\"x\"\r\n", 90), 2, 40},
        Body{"fewerItemsThanCells", repeated("\"x\"\r\n", 39), 2, 20},
        Body{"quoteOpenToTheEnd", repeated("\"x\"\r\n", 20) + "\"open" + repeated("\"y\"\r\n", 20), 1, 30},
        Body{"onlySpacesAtTheEnd", repeated("\"x\",", 20) + "   ", 3, 7},
        Body{"lastItemWithoutALineEnd", repeated("\"x\"\r\n", 19) + "\"z\"", 1, 20},
        Body{"lineFeedsOnly", repeated("\"a\"\n\"\nb\"\n", 30), 2, 30},
        Body{"longTextsWithoutLineEnds", repeated("\"" + std::string(300, 'x') + "\",\"y\"\r\n", 6), 2, 6}),
    [](const auto& info) { return std::string(info.param.name); });

// Short files cut every way: with as many stretches as the file has characters, a share ends
// at every place of it, so that every item is seen cut at each of its characters, and at each
// character just before or after a quote, a separator or a line end.
class CellLoaderEveryCut : public ::testing::TestWithParam<Body> {};

TEST_P(CellLoaderEveryCut, givesTheTableOfASingleWalk)
{
    const Body& c = GetParam();
    const Outcome single = load(c.bytes, c.fields, c.records, 1);
    for (std::size_t stretches = 2; stretches <= c.bytes.size(); ++stretches) {
        ASSERT_EQ(load(c.bytes, c.fields, c.records, stretches), single) << stretches << " stretches";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, CellLoaderEveryCut,
    ::testing::Values(Body{"quoteBeforeALetter", "\"ab\"c\"\r\n\"d\"e,\"f\"\r\n\"g\"\r\n", 2, 2},
                      Body{"quotesBeforeEveryEnd", "\"a\",\"\",\"\r\n\"\r\n\"b\"\r\n\"\n\"\r\n", 2, 2},
                      Body{"lineEndsInTexts", "\"x\r\ny\"\r\n\"\r\n\"\r\n\"z\"\r\n\"\r\"\r\n", 1, 4},
                      Body{"unquotedWithSpaces", "  a , b\r\n c,\"d\" \r\n e ,f\r\n", 2, 3},
                      Body{"noQuoteClosesTheLast", "\"a\"\r\n\"b\"\r\n\"c\"d\"e", 1, 3},
                      Body{"crWithoutLf", "\"a\"\r\"b\"\r\r\"c\"\r\n\"d\"\r", 1, 4},
                      Body{"spacesToTheEnd", "\"a\",\"b\",   ", 1, 3}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kardovia
