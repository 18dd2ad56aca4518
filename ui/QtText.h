#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace kardovia {

// The control's text is UTF-16 like QString, so crossing over copies the code units unchanged.
[[nodiscard]] inline QString toQString(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

[[nodiscard]] inline std::u16string toU16(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

} // namespace kardovia
