#pragma once

#include "ground/Ports.h"

#include <functional>
#include <string>

namespace kardovia {

// The text that tells the user which error stopped a click: "Ошибка 9: Subscript out of range".
[[nodiscard]] std::u16string clickErrorText(int number, std::u16string_view description);

// Runs the work of one click. A click has no caller to hand an error to, so whatever leaves
// the work is shown in an exclamation box and the host goes on running.
void runClick(Site& site, const std::function<void()>& work);

} // namespace kardovia
