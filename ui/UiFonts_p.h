// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include <QFont>
#include <QStringList>

class QPaintDevice;

namespace kardovia {

// The face the record-number label and the jump box ask for by name.
inline constexpr const char* kDesignedFontFamily = "MS Sans Serif";

// "MS Sans Serif" at 9.75 points, normal weight. Where that face is not installed, it is
// substituted by an installed sans-serif face, so the text keeps its proportions.
[[nodiscard]] QFont designedTextFont();

// A font whose only setting is its size: the largest, no larger than base's, at which the ink
// of every text is at most room logical pixels wide on device; base's own size where they
// fit. Sizes go down in half points (whole pixels for a font sized in pixels) to a floor that
// stays legible.
[[nodiscard]] QFont fittedFont(const QFont& base, const QStringList& texts, qreal room, QPaintDevice* device);

} // namespace kardovia
