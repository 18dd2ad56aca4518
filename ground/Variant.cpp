/*
 * Turns a Variant into text by switching on its type; whole numbers go through decimal(), a Double
 * through a local buffer, and Null or an Object ends in a thrown Error.
 */
#include "ground/Variant.h"

#include "ground/Text.h"

#include <array>
#include <charconv>

namespace kardovia {

namespace {

// Up to 15 significant digits, exponent as E+NN, the way the platform prints a Double.
std::u16string doubleText(double value)
{
    std::array<char, 64> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 15);
    // to_chars writes no terminating NUL, so the end of the text comes from result.ptr.
    std::string text(buffer.data(), result.ptr);
    for (char& c : text) {
        if (c == 'e') {
            c = 'E';
        }
    }
    return {text.begin(), text.end()};
}

} // namespace

std::u16string toText(const Variant& value)
{
    switch (value.type()) {
    case Variant::Type::Empty: return {};
    case Variant::Type::Null: throw Error(ErrorNumber::InvalidUseOfNull);
    case Variant::Type::Integer: return decimal(value.get<Integer>());
    case Variant::Type::Long: return decimal(value.get<std::int32_t>());
    case Variant::Type::Double: return doubleText(value.get<double>());
    case Variant::Type::Boolean: return value.get<bool>() ? u"True" : u"False";
    // text() also reads a borrowed text, for which get<std::u16string>() would throw.
    case Variant::Type::Text: return std::u16string(value.text());
    case Variant::Type::Object: break;
    }
    throw Error(ErrorNumber::TypeMismatch);
}

} // namespace kardovia
