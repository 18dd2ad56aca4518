// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include <QFont>
#include <QHash>
#include <QStringList>

#include <atomic>
#include <memory>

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
// The answer is measured once per process for each font, device resolution, room and texts,
// and measured again once the application's font database changes.
[[nodiscard]] QFont fittedFont(const QFont& base, const QStringList& texts, qreal room, QPaintDevice* device);

// The advances of characters in one font on devices of one resolution, as
// QFontMetrics::horizontalAdvance(QChar) gives them, filled by whoever measures one first. Used
// from the thread of the widgets only.
using GlyphAdvances = QHash<char16_t, int>;

// The table every widget of the process that measures in `font` on a device like `device` fills
// and reads.
[[nodiscard]] std::shared_ptr<GlyphAdvances> sharedGlyphAdvances(const QFont& font, const QPaintDevice* device);

// Counts the changes of the application's font database: a table taken at another count is stale.
extern std::atomic<int> fontGeneration;

} // namespace kardovia
