// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

namespace kardovia {

// The one bridge between Qt's strings and the control's texts: both are UTF-16, so crossing
// over copies the code units unchanged.
[[nodiscard]] inline QString toQString(std::u16string_view text)
{
    return QStringView(text).toString();
}

[[nodiscard]] inline std::u16string toU16(const QString& text)
{
    return text.toStdU16String();
}

} // namespace kardovia
