// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include "models/ModelCursor.h"

class QWidget;

namespace kardovia {

// Moves this long or longer show their progress (milliseconds).
inline constexpr int kFetchProgressDelay = 300;
// How often a progress window shown is brought up to date (milliseconds).
inline constexpr int kFetchProgressStep = 40;

// The watch of a cursor's fetching that shows a progress window over `owner`'s window once a
// fetch has lasted kFetchProgressDelay, "Прочитано записей: n", which Esc, Отмена or closing the
// window stops. The window goes with the fetch.
[[nodiscard]] ModelCursor::FetchWatcher fetchProgressWatcher(QWidget* owner);

} // namespace kardovia
