// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include "ground/Ports.h"

#include <functional>

namespace kardovia {

// Runs the work of one click. A click has no caller to hand an error to, so whatever leaves
// the work is shown in an exclamation box, in the words a person reads ("Ошибка 9: Индекс вне
// допустимого диапазона"), and the host goes on running. Returns whether the work ran to its end.
bool runClick(Site& site, const std::function<void()>& work);

} // namespace kardovia
