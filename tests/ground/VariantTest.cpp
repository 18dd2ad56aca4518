/*
 * Checks how a Variant turns into text, which values have no text, and when two Variants are
 * equal.
 */
#include "ground/Variant.h"
#include "support/ExpectError.h"
#include "support/Printers.h"

namespace kardovia::testing {
namespace {

TEST(Variant, convertsToTextTheOrdinaryWay)
{
    struct Case {
        Variant value;
        std::u16string text;
    };
    // Numbers use a point and at most 15 significant digits, so a third ends after fifteen threes
    // and 3.0 loses its fraction; 1e20 takes the exponent form.
    const Case cases[] = {
        {Variant(), u""},
        {Variant(u"Текст, с запятой"), u"Текст, с запятой"},
        {Variant(Integer(-32768)), u"-32768"},
        {Variant(std::int32_t(100000)), u"100000"},
        {Variant(true), u"True"},
        {Variant(false), u"False"},
        {Variant(2.5), u"2.5"},
        {Variant(-0.125), u"-0.125"},
        {Variant(1e20), u"1E+20"},
        {Variant(1.0 / 3.0), u"0.333333333333333"},
        {Variant(3.0), u"3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toText(c.value), c.text);
    }
}

TEST(Variant, nullAndObjectsHaveNoTextForm)
{
    // Null raises 94 and an object 13, even when its pointer is null.
    expectError(94, [] { (void)toText(Variant::null()); });
    expectError(13, [] { (void)toText(Variant(std::shared_ptr<AutomationObject>())); });
}

// A narrow literal must not slip in as a Boolean through the implicit conversion to bool.
static_assert(!std::is_constructible_v<Variant, const char*>);
static_assert(std::is_constructible_v<Variant, const char16_t*>);

TEST(Variant, comparesByTypeAndValue)
{
    EXPECT_EQ(Variant(Integer(1)), Variant(Integer(1)));
    // Equality needs the same type, so a 16-bit 1 differs from a 32-bit 1, and empty text from
    // Empty.
    EXPECT_NE(Variant(Integer(1)), Variant(std::int32_t(1)));
    EXPECT_NE(Variant(u""), Variant());
    EXPECT_EQ(Variant::null(), Variant::null());
}

} // namespace
} // namespace kardovia::testing
