/*
 * Checks how a Variant is turned into an Integer, a Boolean, an object or a text, and which error
 * number comes out when it cannot be. The Integer and Boolean tests walk tables of cases, each row
 * giving either a result or an error. The last test sends the same characters through the
 * coercions twice, once held by the Variant and once borrowed, and asks for equal outcomes. The
 * tests share no state, so their order does not matter.
 */
#include "control/Coercion_p.h"
#include "support/ControlFixture.h"

namespace kardovia::testing {
namespace {

// A row that leaves out the last value expects success, since error defaults to 0. With an error
// given, the expected result is not looked at.
struct IntegerCase {
    const char* name;
    Variant value;
    int expected; // the Integer when error is 0
    int error = 0;
};

TEST(Coercion, toIntegerAsAutomationDoesIt)
{
    // The range is checked after rounding: 32767.4 becomes 32767 and fits, while 32767.5 becomes
    // 32768 and raises 6. Text goes by the same rounding, so "4.5" gives 4. A text in the form of
    // a number but too large, such as "1e400", raises 6, not 13. An empty Variant is 0, yet an
    // empty text raises 13.
    const IntegerCase cases[] = {
        {"integer", Variant(Integer(7)), 7},
        {"long in range", Variant(std::int32_t(-32768)), -32768},
        {"long too big", Variant(std::int32_t(40000)), 0, 6},
        {"long too small", Variant(std::int32_t(-32769)), 0, 6},
        {"double rounds half to even down", Variant(2.5), 2},
        {"double rounds half to even up", Variant(3.5), 4},
        {"negative half", Variant(-2.5), -2},
        {"double near the limit", Variant(32767.4), 32767},
        {"double rounding past the limit", Variant(32767.5), 0, 6},
        {"text digits", Variant(u"3"), 3},
        {"text with blanks and sign", Variant(u" +12 "), 12},
        {"text negative", Variant(u"-7"), -7},
        {"text fraction", Variant(u"4.5"), 4},
        {"text exponent", Variant(u"1e2"), 100},
        {"text too big", Variant(u"40000"), 0, 6},
        {"text beyond any double", Variant(u"1e400"), 0, 6},
        {"text infinity is a word", Variant(u"inf"), 0, 13},
        {"text not a number", Variant(u"abc"), 0, 13},
        {"text with trailing letters", Variant(u"3x"), 0, 13},
        {"empty text", Variant(u""), 0, 13},
        {"cyrillic digits lookalike", Variant(u"З"), 0, 13},
        {"true", Variant(true), -1},
        {"false", Variant(false), 0},
        {"empty", Variant(), 0},
        {"null", Variant::null(), 0, 94},
        {"object", Variant(std::shared_ptr<AutomationObject>()), 0, 13},
    };
    for (const IntegerCase& c : cases) {
        if (c.error != 0) {
            SCOPED_TRACE(c.name);
            expectError(c.error, [&] { (void)coerceToInteger(c.value); });
        } else {
            // An unexpected Error is reported under the row's name and the loop goes on; uncaught,
            // it would end the test and leave the later rows untried.
            try {
                EXPECT_EQ(coerceToInteger(c.value), c.expected) << c.name;
            } catch (const Error& error) {
                ADD_FAILURE() << c.name << ": " << error.what();
            }
        }
    }
}

TEST(Coercion, toBoolean)
{
    // One number holds both kinds of outcome: -94 calls for error 94. That works because True is
    // written as 1 here, not as the -1 it has as an Integer.
    struct Case {
        const char* name;
        Variant value;
        int expected; // 1 True, 0 False, otherwise minus the error number
    };
    // Text is taken as a word in any case or as a number: "tRuE" is True, "0" is False by its
    // value, and "yes" is neither and raises 13.
    const Case cases[] = {
        {"true", Variant(true), 1},
        {"zero", Variant(Integer(0)), 0},
        {"minus one", Variant(Integer(-1)), 1},
        {"long", Variant(std::int32_t(5)), 1},
        {"double", Variant(0.0), 0},
        {"text True", Variant(u"tRuE"), 1},
        {"text False", Variant(u"False"), 0},
        {"numeric text", Variant(u"0"), 0},
        {"other text", Variant(u"yes"), -13},
        {"empty", Variant(), 0},
        {"null", Variant::null(), -94},
    };
    for (const Case& c : cases) {
        if (c.expected < 0) {
            SCOPED_TRACE(c.name);
            expectError(-c.expected, [&] { (void)coerceToBoolean(c.value); });
        } else {
            EXPECT_EQ(coerceToBoolean(c.value), c.expected == 1) << c.name;
        }
    }
}

TEST(Coercion, toObjectTakesNoObjectForEmptyAndNullAndRefusesOtherValues)
{
    EXPECT_EQ(coerceToObject(Variant()), nullptr);
    // Null raises 94 in the other coercions but stands for no object here.
    EXPECT_EQ(coerceToObject(Variant::null()), nullptr);
    EXPECT_EQ(coerceToObject(Variant(std::shared_ptr<AutomationObject>())), nullptr);
    expectError(13, [] { (void)coerceToObject(Variant(u"grid")); });
    expectError(13, [] { (void)coerceToObject(Variant(Integer(1))); });
}

TEST(Coercion, toTextIsTheOrdinaryConversion)
{
    EXPECT_EQ(coerceToText(Variant(Integer(-3))), u"-3");
    EXPECT_EQ(coerceToText(Variant(true)), u"True");
    EXPECT_EQ(coerceToText(Variant(2.5)), u"2.5");
    expectError(94, [] { (void)coerceToText(Variant::null()); });
}

// What a coercion makes of a value, as text: its result, or the error it raises.
template <class Coerce> std::u16string outcomeOf(Coerce coerce)
{
    try {
        return coerce();
    } catch (const Error& error) {
        // The word in front keeps error 6 apart from a result of 6. Only Error is caught; any
        // other exception passes on and fails the test.
        return u"error " + decimal(error.number());
    }
}

// A text borrowed from its caller's characters is a text like one the Variant holds: the
// same type, characters, equality and every coercion's result or error.
TEST(Coercion, borrowedTextCoercesAsAHeldOne)
{
    const std::u16string texts[] = {u"3", u" +12 ", u"4.5", u"40000", u"tRuE", u"False", u"abc", u"", u"Поле 1"};
    for (const std::u16string& characters : texts) {
        SCOPED_TRACE(toUtf8(characters));
        const Variant held(characters);
        const std::u16string copy = characters; // the borrowed one reads other memory
        // The borrowed Variant reads the characters of copy, so copy has to outlive it and stay
        // unaltered.
        const Variant borrowed = Variant::borrowedText(copy);
        EXPECT_EQ(borrowed.type(), Variant::Type::Text);
        EXPECT_EQ(borrowed.text(), characters);
        // Equality is tried from both sides, since either operand may be the borrowed one.
        EXPECT_EQ(borrowed, held);
        EXPECT_EQ(held, borrowed);
        EXPECT_NE(borrowed, Variant(characters + u"x"));
        // For "40000" both sides must give "error 6", for "3" both must give "3".
        EXPECT_EQ(outcomeOf([&] { return decimal(coerceToInteger(borrowed)); }),
                  outcomeOf([&] { return decimal(coerceToInteger(held)); }));
        EXPECT_EQ(outcomeOf([&] { return decimal(coerceToBoolean(borrowed)); }),
                  outcomeOf([&] { return decimal(coerceToBoolean(held)); }));
        EXPECT_EQ(coerceToText(borrowed), characters);
        expectError(13, [&] { (void)coerceToObject(borrowed); });
    }
    // Equality takes the type into account: the text "1" is not the Integer 1, and an empty text
    // is not an empty Variant.
    EXPECT_NE(Variant::borrowedText(u"1"), Variant(Integer(1)));
    EXPECT_NE(Variant::borrowedText(u""), Variant());
}

} // namespace
} // namespace kardovia::testing
