#pragma once

#include <kardovia/CoreExport.h>
#include <kardovia/Integer.h>

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace kardovia {

class AutomationObject; // an object reached by member name; defined by the automation layer

// A value crossing the automation surface: empty, null, integer, long, double, boolean, text or object.
class KARDOVIA_CORE_EXPORT Variant {
  public:
    enum class Type { Empty, Null, Integer, Long, Double, Boolean, Text, Object };

    struct NullValue {
        bool operator==(const NullValue&) const = default;
    };

    Variant() = default;
    Variant(Integer value) : value_(value) {}
    Variant(std::int32_t value) : value_(value) {}
    Variant(double value) : value_(value) {}
    Variant(bool value) : value_(value) {}
    Variant(std::u16string value) : value_(std::move(value)) {}
    Variant(const char16_t* value) : value_(std::u16string(value)) {}
    // A narrow literal would otherwise become a Boolean; texts are UTF-16 (u"...").
    Variant(const char* value) = delete;
    Variant(std::shared_ptr<AutomationObject> object) : value_(std::move(object)) {}

    [[nodiscard]] static Variant null() { return Variant(NullValue{}); }
    // A text taken without a copy, from characters the caller keeps alive and unchanged for as
    // long as the Variant is used: the arguments of one call, read where the caller holds them.
    // It is a Text like any other; text() reads it, get<std::u16string>() does not.
    [[nodiscard]] static Variant borrowedText(std::u16string_view text) { return Variant(BorrowedText{text}); }

    [[nodiscard]] Type type() const noexcept
    {
        static_assert(std::is_same_v<std::variant_alternative_t<kBorrowedTextIndex, decltype(value_)>, BorrowedText>);
        const std::size_t index = value_.index();
        return index == kBorrowedTextIndex ? Type::Text : static_cast<Type>(index);
    }
    [[nodiscard]] bool isEmpty() const noexcept { return type() == Type::Empty; }

    // The held value of the given alternative; the caller checks type() first.
    template <class T> [[nodiscard]] const T& get() const { return std::get<T>(value_); }
    // The characters of a Text, whether it holds them or borrows them.
    [[nodiscard]] std::u16string_view text() const
    {
        if (const auto* borrowed = std::get_if<BorrowedText>(&value_)) {
            return borrowed->text;
        }
        return std::get<std::u16string>(value_);
    }

    // Texts are equal by their characters, held or borrowed.
    bool operator==(const Variant& other) const
    {
        if (type() == Type::Text && other.type() == Type::Text) {
            return text() == other.text();
        }
        return value_ == other.value_;
    }

  private:
    struct BorrowedText {
        std::u16string_view text;
        bool operator==(const BorrowedText&) const = default;
    };
    static constexpr std::size_t kBorrowedTextIndex = 8; // after the alternatives in Type's order

    explicit Variant(NullValue value) : value_(value) {}
    explicit Variant(BorrowedText text) : value_(text) {}

    std::variant<std::monostate, NullValue, Integer, std::int32_t, double, bool, std::u16string,
                 std::shared_ptr<AutomationObject>, BorrowedText>
        value_;
};

// The ordinary conversion to text: a text unchanged, numbers in decimal, a boolean as
// "True" or "False", empty as the empty text. Null is "Invalid use of Null" (94); an
// object has no text form here and is a type mismatch (13).
[[nodiscard]] KARDOVIA_CORE_EXPORT std::u16string toText(const Variant& value);

} // namespace kardovia
