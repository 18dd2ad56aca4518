#pragma once

/// \file
/// kardovia::Variant, a value crossing the automation surface, and its conversion to text.

#include <kardovia/CoreExport.h>
#include <kardovia/Integer.h>

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace kardovia {

class AutomationObject; // an object reached by member name; defined by the automation layer

/// A value crossing the automation surface: empty, null, integer, long, double, boolean, text or object.
class KARDOVIA_CORE_EXPORT Variant {
  public:
    /// Which value a Variant holds.
    enum class Type {
        Empty,   ///< no value: a Variant made by the default constructor
        Null,    ///< the null value, made by null()
        Integer, ///< a 16-bit kardovia::Integer
        Long,    ///< a 32-bit std::int32_t
        Double,  ///< a double
        Boolean, ///< a bool
        Text,    ///< a text, held (std::u16string) or borrowed (borrowedText())
        Object   ///< a std::shared_ptr<AutomationObject>, possibly null
    };

    /// What a Null Variant holds; get<NullValue>() reads it.
    struct NullValue {
        /// Null values are all equal.
        bool operator==(const NullValue&) const = default;
    };

    /// An Empty value.
    Variant() = default;
    /// An Integer value.
    Variant(Integer value) : value_(value) {}
    /// A Long value.
    Variant(std::int32_t value) : value_(value) {}
    /// A Double value.
    Variant(double value) : value_(value) {}
    /// A Boolean value.
    Variant(bool value) : value_(value) {}
    /// A Text value holding `value`.
    Variant(std::u16string value) : value_(std::move(value)) {}
    /// A Text value holding a copy of the characters up to the terminating NUL.
    Variant(const char16_t* value) : value_(std::u16string(value)) {}
    /// A narrow literal would otherwise become a Boolean; texts are UTF-16 (u"...").
    Variant(const char* value) = delete;
    /// An Object value; a null pointer is "no object".
    Variant(std::shared_ptr<AutomationObject> object) : value_(std::move(object)) {}

    /// The Null value.
    [[nodiscard]] static Variant null() { return Variant(NullValue{}); }
    /// A text taken without a copy, from characters the caller keeps alive and unchanged for as
    /// long as the Variant is used: the arguments of one call, read where the caller holds them.
    /// It is a Text like any other; text() reads it, get<std::u16string>() does not.
    [[nodiscard]] static Variant borrowedText(std::u16string_view text) { return Variant(BorrowedText{text}); }

    /// Which value the Variant holds; a borrowed text is Type::Text.
    [[nodiscard]] Type type() const noexcept
    {
        static_assert(std::is_same_v<std::variant_alternative_t<kBorrowedTextIndex, decltype(value_)>, BorrowedText>);
        const std::size_t index = value_.index();
        return index == kBorrowedTextIndex ? Type::Text : static_cast<Type>(index);
    }
    /// Whether the Variant is Empty.
    [[nodiscard]] bool isEmpty() const noexcept { return type() == Type::Empty; }

    /// The held value of the given alternative (Integer, std::int32_t, double, bool,
    /// std::u16string, std::shared_ptr<AutomationObject> or NullValue); the caller checks
    /// type() first.
    /// \throws std::bad_variant_access when the Variant holds another alternative, a borrowed
    ///         text included.
    template <class T> [[nodiscard]] const T& get() const { return std::get<T>(value_); }
    /// The characters of a Text, whether it holds them or borrows them.
    /// \throws std::bad_variant_access when the Variant is not a Text.
    [[nodiscard]] std::u16string_view text() const
    {
        if (const auto* borrowed = std::get_if<BorrowedText>(&value_)) {
            return borrowed->text;
        }
        return std::get<std::u16string>(value_);
    }

    /// Equal when both hold the same type and value; texts are equal by their characters, held
    /// or borrowed. An Integer and a Long of the same number are not equal.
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

/// The ordinary conversion to text: a text unchanged, numbers in decimal, a boolean as
/// "True" or "False", empty as the empty text. Null is "Invalid use of Null" (94); an
/// object has no text form here and is a type mismatch (13).
///
/// A Double is written with up to 15 significant digits and an exponent as "E+NN" where one
/// is needed: 2.5 is "2.5", 1e20 is "1E+20".
/// \throws Error 94 (ErrorNumber::InvalidUseOfNull) for Null, 13 (ErrorNumber::TypeMismatch)
///         for an Object.
[[nodiscard]] KARDOVIA_CORE_EXPORT std::u16string toText(const Variant& value);

} // namespace kardovia
