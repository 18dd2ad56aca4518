#pragma once

#include <QFont>

namespace kardovia {

// The face the record-number label and the jump box ask for by name.
inline constexpr const char* kDesignedFontFamily = "MS Sans Serif";

// "MS Sans Serif" at 9.75 points, normal weight. Where that face is not installed, it is
// substituted by an installed sans-serif face, so the text keeps its proportions.
[[nodiscard]] QFont designedTextFont();

} // namespace kardovia
