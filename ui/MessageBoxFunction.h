#pragma once

/// \file
/// kardovia::MessageBoxFunction, what shows a control's or a navigator's message boxes.

#include <kardovia/Ports.h>

#include <QString>

#include <functional>

class QWidget;

namespace kardovia {

/// Shows a message box and returns the button pressed: Qt's own box unless a host puts its own
/// in place. parent is the window the box belongs to.
using MessageBoxFunction =
    std::function<MessageResult(QWidget* parent, const QString& text, MessageStyle style, const QString& title)>;

} // namespace kardovia
