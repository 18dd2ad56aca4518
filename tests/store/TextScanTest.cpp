/*
 * Checks the search for closing quotes against a plain character-by-character loop that serves as
 * the reference. Random texts go first through each block routine the machine offers, compared
 * with the one-by-one routine, then through the whole search from each starting place. Hand-made
 * texts then put a quote at block boundaries and at the end of the text.
 */
#include "store/TextScan_p.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kardovia {
namespace {

// The first closing quote at or after `from`, by the rule itself.
std::size_t firstClosingQuote(std::u16string_view text, std::size_t from)
{
    for (std::size_t i = from; i < text.size(); ++i) {
        // The end test comes first, so text[i + 1] is never read past the last character.
        if (text[i] == u'"' && (i + 1 == text.size() || isItemEnd(text[i + 1]))) {
            return i;
        }
    }
    return std::u16string_view::npos;
}

// Texts made mostly of the characters that mean something, of lengths around the block's.
std::vector<std::u16string> randomTexts()
{
    // U+2122 has 0x22, the quote's code, as its low byte, so a comparison that dropped the high
    // byte would find false quotes.
    constexpr char16_t kAlphabet[] = u"\"\",\r\n a\x0416\x2122";
    std::mt19937 random(64);
    // Both bounds are inclusive: size 10 less 2 gives 8, which leaves out the literal's
    // terminating null.
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kAlphabet) - 2);
    std::vector<std::u16string> texts;
    for (std::size_t size = 0; size < 200; ++size) {
        std::u16string text(size, u' ');
        for (char16_t& c : text) {
            c = kAlphabet[pick(random)];
        }
        texts.push_back(text);
    }
    return texts;
}

TEST(ClosingQuotes, everyWayOfLookingAtABlockFindsTheSameQuotes)
{
    for (const ClosingQuotes::Way way : {ClosingQuotes::sse2(), ClosingQuotes::avx512()}) {
        if (way == nullptr) {
            continue;
        }
        for (const std::u16string& text : randomTexts()) {
            // The strict bound leaves one character after the block, which decides whether a quote
            // in its last place closes.
            for (std::size_t at = 0; at + ClosingQuotes::kBlock < text.size(); ++at) {
                ASSERT_EQ(way(text, at), ClosingQuotes::oneByOne()(text, at)) << text.size() << " at " << at;
            }
        }
    }
}

TEST(ClosingQuotes, findTheFirstOneFromEveryPlaceInTurn)
{
    for (const std::u16string& text : randomTexts()) {
        // One object answers all the rising starts, so whatever it keeps between calls is tested
        // too.
        ClosingQuotes quotes(text);
        for (std::size_t from = 0; from <= text.size(); ++from) {
            ASSERT_EQ(quotes.firstFrom(from), firstClosingQuote(text, from)) << text.size() << " from " << from;
        }
    }
}

TEST(ClosingQuotes, atTheEdgesOfABlockAndOfTheText)
{
    struct Case {
        std::size_t quoteAt;
        std::size_t size;
        char16_t after; // what follows the quote, when anything does
    };
    for (const Case c : {Case{63, 65, u','}, Case{64, 66, u'\r'}, Case{0, 1, 0}, Case{63, 64, 0}, Case{64, 65, 0},
                         Case{127, 129, u'\n'}, Case{128, 129, 0}}) {
        std::u16string text(c.size, u'x');
        text[c.quoteAt] = u'"';
        if (c.quoteAt + 1 < c.size) {
            text[c.quoteAt + 1] = c.after;
        }
        ClosingQuotes quotes(text);
        EXPECT_EQ(quotes.firstFrom(0), c.quoteAt) << c.quoteAt << " in " << c.size;
        // For a quote that ends the text this start equals the size, and the answer must still be
        // npos.
        EXPECT_EQ(quotes.firstFrom(c.quoteAt + 1), std::u16string_view::npos) << c.quoteAt << " in " << c.size;
    }
    // A quote that a letter follows closes nothing, in a block or at its last character.
    const std::u16string unclosed = std::u16string(63, u'x') + u"\"y" + std::u16string(70, u'x');
    EXPECT_EQ(ClosingQuotes(unclosed).firstFrom(0), std::u16string_view::npos);
}

} // namespace
} // namespace kardovia
