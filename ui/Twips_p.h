// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include <QRect>

namespace kardovia {

// Places and sizes are designed in twips; Qt's logical pixels are 15 twips each at 96 dpi,
// and high-DPI scaling takes it from there.
inline constexpr int kTwipsPerPixel = 15;

[[nodiscard]] constexpr int pixels(int twips) noexcept
{
    return twips / kTwipsPerPixel;
}

[[nodiscard]] constexpr QRect twipsRect(int left, int top, int width, int height) noexcept
{
    return {pixels(left), pixels(top), pixels(width), pixels(height)};
}

} // namespace kardovia
