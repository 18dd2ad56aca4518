/*
 * Checks the two texts an error number has, the standard English description and a Russian one,
 * and the message built from them for the user. The first tests read the texts by number alone,
 * over a table of the raised numbers and one unknown number. The others build Error objects and
 * compare the description, the narrow what() text and the result of userMessage, which depends on
 * whether the error still carries the standard text of its own number.
 */
#include "ground/Error.h"

#include <gtest/gtest.h>

#include <set>

namespace kardovia {
namespace {

// Every number the system raises.
constexpr ErrorNumber kRaised[] = {
    ErrorNumber::InvalidProcedureCall, ErrorNumber::Overflow,
    ErrorNumber::OutOfMemory,          ErrorNumber::SubscriptOutOfRange,
    ErrorNumber::TypeMismatch,         ErrorNumber::InvalidUseOfNull,
    ErrorNumber::BadFileName,          ErrorNumber::FileNotFound,
    ErrorNumber::DeviceIOError,        ErrorNumber::DiskFull,
    ErrorNumber::InputPastEndOfFile,   ErrorNumber::PermissionDenied,
    ErrorNumber::PathFileAccessError,  ErrorNumber::PathNotFound,
    ErrorNumber::ObjectRequired,       ErrorNumber::MemberNotFound,
    ErrorNumber::AutomationError,      ErrorNumber::WrongArgumentCount,
    ErrorNumber::ApplicationDefined,
};

// Covers the block U+0400 to U+04FF, so digits, Latin letters and signs such as № do not count.
// One such letter is enough for the caller's any_of.
bool isCyrillic(char16_t c)
{
    return c >= u'\u0400' && c <= u'\u04FF';
}

TEST(ErrorTexts, everyRaisedNumberHasARussianTextOfItsOwn)
{
    std::set<std::u16string> seen;
    for (const ErrorNumber number : kRaised) {
        const int n = static_cast<int>(number);
        const std::u16string russian = russianDescription(n);
        EXPECT_TRUE(std::any_of(russian.begin(), russian.end(), isCyrillic)) << n;
        EXPECT_NE(russian, standardDescription(n)) << n;
        // insert reports false for a text already in the set, so of two numbers with one text the
        // later in the list fails.
        EXPECT_TRUE(seen.insert(russian).second) << n << " shares its text with another number";
    }
}

TEST(ErrorTexts, anUnknownNumberReadsAsTheApplicationDefinedError)
{
    EXPECT_EQ(standardDescription(12345), u"Application-defined or object-defined error");
    EXPECT_EQ(russianDescription(12345), russianDescription(int(ErrorNumber::ApplicationDefined)));
}

TEST(ErrorTexts, automationKeepsTheStandardDescriptions)
{
    EXPECT_EQ(Error(ErrorNumber::FileNotFound).description(), u"File not found");
    EXPECT_EQ(Error(ErrorNumber::SubscriptOutOfRange).description(), u"Subscript out of range");
    EXPECT_STREQ(Error(ErrorNumber::TypeMismatch).what(), "13: Type mismatch");
}

// The name becomes part of the generated test's name, where GoogleTest takes just letters, digits
// and underscores.
struct Shown {
    const char* name;
    Error error;
    std::u16string message;
};

// GoogleTest finds this through the type's namespace; without it a failure would print the raw
// bytes of the struct.
void PrintTo(const Shown& c, std::ostream* os)
{
    *os << c.name;
}

class UserMessage : public ::testing::TestWithParam<Shown> {};

TEST_P(UserMessage, readsInRussianWhereTheDescriptionIsStandard)
{
    EXPECT_EQ(userMessage(GetParam().error), GetParam().message);
}

// The description is translated when it equals the standard text of the error's own number. Number
// 13 with "File not found" keeps its English, since that text belongs to 53, while 31000 has the
// common application-defined text and gets the Russian one with 31000 still in front.
INSTANTIATE_TEST_SUITE_P(
    Errors, UserMessage,
    ::testing::Values(Shown{"raised", Error(ErrorNumber::FileNotFound), u"Ошибка 53: Файл не найден"},
                      // Errors that crossed the automation surface carry the number and its text apart.
                      Shown{"carriedAsText", Error(9, u"Subscript out of range"),
                            u"Ошибка 9: Индекс вне допустимого диапазона"},
                      Shown{"unknownNumber", Error(31000, standardDescription(31000)),
                            u"Ошибка 31000: Ошибка, определяемая приложением или объектом"},
                      Shown{"ownDescription", Error(5, u"Поле 1 записи 2 нельзя сохранить"),
                            u"Ошибка 5: Поле 1 записи 2 нельзя сохранить"},
                      Shown{"anotherNumbersText", Error(13, u"File not found"), u"Ошибка 13: File not found"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kardovia
