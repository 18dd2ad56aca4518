#include "store/ItemReader_p.h"

#include "ground/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kardovia {
namespace {

// An item as a walk takes it: its text and where the next one starts.
struct Taken {
    std::u16string text;
    std::size_t end = 0;

    bool operator==(const Taken&) const = default;
};

void PrintTo(const Taken& taken, std::ostream* os)
{
    *os << '"' << toUtf8(taken.text) << "\" up to " << taken.end;
}

std::vector<Taken> walkWhole(std::u16string_view text)
{
    std::vector<Taken> taken;
    ItemReader reader(text);
    try {
        while (reader.position() < text.size()) {
            const std::u16string_view item = reader.nextText();
            taken.push_back({std::u16string(item), reader.position()});
        }
    } catch (const Error&) {
    }
    return taken;
}

std::vector<Taken> walkComplete(std::u16string_view known)
{
    std::vector<Taken> taken;
    ItemReader reader(known);
    std::u16string_view item;
    while (reader.position() < known.size() && reader.nextCompleteText(item)) {
        taken.push_back({std::u16string(item), reader.position()});
    }
    return taken;
}

class ItemReaderCut : public ::testing::TestWithParam<const char16_t*> {};

// However the text is cut short, the items it tells for certain are the first items of the
// whole text, each ending where it ends there.
TEST_P(ItemReaderCut, takesOnlyItemsTheWholeTextAgreesWith)
{
    const std::u16string_view text = GetParam();
    const std::vector<Taken> whole = walkWhole(text);
    for (std::size_t known = 0; known <= text.size(); ++known) {
        const std::vector<Taken> complete = walkComplete(text.substr(0, known));
        ASSERT_LE(complete.size(), whole.size()) << "known " << known;
        EXPECT_EQ(complete, std::vector<Taken>(whole.begin(), whole.begin() + std::ptrdiff_t(complete.size())))
            << "known " << known;
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, ItemReaderCut,
                         ::testing::Values(u"\"ab\"c\"\r\n\"d\"e,\"f\"\r\n\"g\"\r\n",
                                           u"\"a\",\"\",\"\r\n\"\r\n\"b\"\r\n\"\n\"\r\n",
                                           u"\"x\r\ny\"\r\n\"\r\n\"\r\n\"z\"\r\n\"\r\"\r\n",
                                           u"  a , b\r\n c,\"d\" \r\n e ,f\r\n",
                                           u"\"a\"\r\n\"b\"\r\n\"c\"d\"e\r\n\"f\"\r\n",
                                           u"\"a\"\r\"b\"\r\r\"c\"\r\n\"d\"\r", u"\"a\",\"b\",   "));

// A text that is not cut short: its last item is told as well, unless it ends the text.
TEST(ItemReader, tellsNoItemThatEndsAtTheLastCharacter)
{
    ItemReader reader(u"\"a\",\"b\"");
    std::u16string_view item;
    ASSERT_TRUE(reader.nextCompleteText(item));
    EXPECT_EQ(item, u"a");
    EXPECT_FALSE(reader.nextCompleteText(item));
    EXPECT_EQ(reader.position(), 4U);
}

} // namespace
} // namespace kardovia
