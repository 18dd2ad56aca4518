#pragma once

#include <kardovia/Error.h>

#include <cstdint>
#include <limits>

namespace kardovia {

// Every count, position and index that crosses the interface is a 16-bit signed Integer.
using Integer = std::int16_t;

inline constexpr Integer kIntegerMax = std::numeric_limits<Integer>::max();
inline constexpr Integer kIntegerMin = std::numeric_limits<Integer>::min();

// Narrows a wide value to an Integer; a value outside the range is the overflow error, never a wrap.
[[nodiscard]] inline Integer checkedInteger(long long value)
{
    if (value < kIntegerMin || value > kIntegerMax) {
        throw Error(ErrorNumber::Overflow);
    }
    return static_cast<Integer>(value);
}

[[nodiscard]] inline Integer checkedAdd(Integer a, int b)
{
    return checkedInteger(static_cast<long long>(a) + b);
}

[[nodiscard]] inline Integer clampToInteger(long long value)
{
    return static_cast<Integer>(value < kIntegerMin ? kIntegerMin : value > kIntegerMax ? kIntegerMax : value);
}

} // namespace kardovia
