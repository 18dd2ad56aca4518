/*
 * Turns a Variant into an Integer, a Boolean, a text or an object by switching on the type it
 * holds. Texts headed for a number pass through numberOf, and both doubles and parsed texts then
 * go through integerOf when an Integer is wanted. Failures leave as a thrown Error, so a returned
 * value is a completed conversion. No state is kept between calls.
 */
#include "control/Coercion_p.h"

#include "ground/Text.h"

#include <charconv>
#include <cmath>
#include <string>

namespace kardovia {

namespace {

// Being noreturn, it can end a function that returns a value, as the switches below do, without a
// dummy return.
[[noreturn]] void mismatch()
{
    throw Error(ErrorNumber::TypeMismatch);
}

// A numeric text: blanks around it allowed, a sign, digits, a fraction and an exponent.
double numberOf(std::u16string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && text[begin] == u' ') {
        ++begin;
    }
    while (end > begin && text[end - 1] == u' ') {
        --end;
    }
    std::string ascii;
    ascii.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
        // Checked before the narrowing cast, which could otherwise turn a wider character into an
        // ASCII digit.
        if (text[i] > 0x7F) {
            mismatch();
        }
        ascii.push_back(static_cast<char>(text[i]));
    }
    std::string_view digits(ascii);
    // from_chars takes a leading minus but not a plus.
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
    }
    double number = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // The whole text must be consumed: "12abc" stops at the "a", and "2,5" at the comma, since
    // from_chars ignores the locale. This comes before the range test, so "1e999x" is a mismatch,
    // not an overflow.
    if (digits.empty() || ptr != digits.data() + digits.size() ||
        (ec != std::errc() && ec != std::errc::result_out_of_range)) {
        mismatch();
    }
    if (ec == std::errc::result_out_of_range) {
        throw Error(ErrorNumber::Overflow); // a number, but beyond any range
    }
    if (!std::isfinite(number)) {
        mismatch(); // "inf" and "nan" are words, not numbers
    }
    return number;
}

Integer integerOf(double number)
{
    const double rounded = std::nearbyint(number); // the default rounding mode: half to even
    // Written as a negation so that NaN fails too. It must precede the cast, which is undefined
    // for a double outside the target's range.
    if (!(rounded >= kIntegerMin && rounded <= kIntegerMax)) {
        throw Error(ErrorNumber::Overflow);
    }
    return static_cast<Integer>(rounded);
}

} // namespace

Integer coerceToInteger(const Variant& value)
{
    switch (value.type()) {
    case Variant::Type::Empty: return 0;
    case Variant::Type::Null: throw Error(ErrorNumber::InvalidUseOfNull);
    case Variant::Type::Integer: return value.get<Integer>();
    case Variant::Type::Long: return checkedInteger(value.get<std::int32_t>());
    case Variant::Type::Double: return integerOf(value.get<double>());
    case Variant::Type::Boolean: return value.get<bool>() ? Integer(-1) : Integer(0);
    case Variant::Type::Text: return integerOf(numberOf(value.text()));
    case Variant::Type::Object: break;
    }
    mismatch();
}

bool coerceToBoolean(const Variant& value)
{
    switch (value.type()) {
    case Variant::Type::Empty: return false;
    case Variant::Type::Null: throw Error(ErrorNumber::InvalidUseOfNull);
    case Variant::Type::Integer: return value.get<Integer>() != 0;
    case Variant::Type::Long: return value.get<std::int32_t>() != 0;
    // Nothing is rounded here: 0.4 is True, though coerceToInteger makes it 0.
    case Variant::Type::Double: return value.get<double>() != 0;
    case Variant::Type::Boolean: return value.get<bool>();
    case Variant::Type::Text: {
        const std::u16string_view text = value.text();
        if (equalsIgnoringCase(text, u"true")) {
            return true;
        }
        if (equalsIgnoringCase(text, u"false")) {
            return false;
        }
        return numberOf(text) != 0;
    }
    case Variant::Type::Object: break;
    }
    mismatch();
}

std::u16string coerceToText(const Variant& value)
{
    return toText(value);
}

std::shared_ptr<AutomationObject> coerceToObject(const Variant& value)
{
    switch (value.type()) {
    case Variant::Type::Empty:
    // Unlike the other switches here, Null is an accepted value and does not throw.
    case Variant::Type::Null: return nullptr;
    case Variant::Type::Object: return value.get<std::shared_ptr<AutomationObject>>();
    default: break;
    }
    mismatch();
}

} // namespace kardovia
