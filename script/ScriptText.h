#pragma once

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

namespace kardovia::script {

// Texts between the engine's strings and the control's: both are UTF-16, so crossing over
// copies the code units unchanged.
[[nodiscard]] inline QString toQString(std::u16string_view text)
{
    return QStringView(text).toString();
}

[[nodiscard]] inline std::u16string toU16(const QString& text)
{
    return text.toStdU16String();
}

} // namespace kardovia::script
