#pragma once

#include <QByteArray>
#include <QString>

#include <string_view>

namespace kardovia::script {

// A command-line argument as the script's string. UTF-8 is read as UTF-8; each byte that is
// not part of a well-formed sequence becomes a lone surrogate of its own (U+DC80 to U+DCFF),
// so that no information is lost and a file name built from it can never reach another file:
// the control refuses a name with a lone surrogate as a bad file name.
[[nodiscard]] QString argumentText(std::string_view bytes);
// The bytes an argument's string stands for: argumentText undone, UTF-8 for every other
// character.
[[nodiscard]] QByteArray argumentBytes(QStringView text);

} // namespace kardovia::script
