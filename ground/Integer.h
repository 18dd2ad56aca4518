#pragma once

/// \file
/// kardovia::Integer, the 16-bit integer of every count, position and index, and its checked
/// arithmetic.

#include <kardovia/Error.h>

#include <cstdint>
#include <limits>

namespace kardovia {

/// Every count, position and index that crosses the interface is a 16-bit signed Integer.
using Integer = std::int16_t;

/// The largest Integer, 32767: the most records and fields a table holds.
inline constexpr Integer kIntegerMax = std::numeric_limits<Integer>::max();
/// The smallest Integer, -32768.
inline constexpr Integer kIntegerMin = std::numeric_limits<Integer>::min();

/// Narrows a wide value to an Integer; a value outside the range is the overflow error, never a wrap.
/// \throws Error 6 (ErrorNumber::Overflow) when `value` lies outside kIntegerMin..kIntegerMax.
[[nodiscard]] inline Integer checkedInteger(long long value)
{
    if (value < kIntegerMin || value > kIntegerMax) {
        throw Error(ErrorNumber::Overflow);
    }
    return static_cast<Integer>(value);
}

/// `a + b` as an Integer.
/// \throws Error 6 (ErrorNumber::Overflow) when the sum leaves the Integer range.
[[nodiscard]] inline Integer checkedAdd(Integer a, int b)
{
    return checkedInteger(static_cast<long long>(a) + b);
}

/// The Integer nearest to `value`: kIntegerMin or kIntegerMax for a value beyond them.
[[nodiscard]] inline Integer clampToInteger(long long value)
{
    return static_cast<Integer>(value < kIntegerMin ? kIntegerMin : value > kIntegerMax ? kIntegerMax : value);
}

} // namespace kardovia
