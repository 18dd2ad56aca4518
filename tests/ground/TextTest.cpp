/*
 * Checks the conversion between UTF-16 and UTF-8 in both directions, with whole and with broken
 * text.
 */
#include "ground/Text.h"

#include <gtest/gtest.h>

namespace kardovia {
namespace {

TEST(Text, roundTripsThroughUtf8)
{
    for (const std::u16string& text :
         {std::u16string(u""), std::u16string(u"Запись № 1"), std::u16string(u"a»•—"), std::u16string(u"\U0001F600")}) {
        EXPECT_EQ(fromUtf8(toUtf8(text)), text);
    }
    EXPECT_EQ(toUtf8(u"№"), "\xE2\x84\x96");
}

TEST(Text, replacesBrokenSequences)
{
    // An impossible byte, a lead byte without its continuation and a lone surrogate each become
    // U+FFFD.
    EXPECT_EQ(fromUtf8("a\xFF"), u"a\uFFFD");
    EXPECT_EQ(fromUtf8("\xD0"), u"\uFFFD");
    EXPECT_EQ(toUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

} // namespace
} // namespace kardovia
