// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include "ground/Ports.h"

#include <QString>

class QWidget;

namespace kardovia {

// The modal message box: style 64 information with ОК, 48 warning with ОК, 292 question with
// Да and Нет (Нет the default), 35 question with Да, Нет and Отмена (Да the default; Esc and the
// window's close button answer Отмена). Returns the button pressed: 1 ОК, 2 Отмена, 6 Да, 7 Нет.
[[nodiscard]] MessageResult showMessageBox(QWidget* parent, const QString& text, MessageStyle style,
                                           const QString& title);

} // namespace kardovia
