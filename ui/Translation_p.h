// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include <QCoreApplication>
#include <QString>

#include <string_view>

namespace kardovia {

// Every text the widgets show goes through Qt's translation system in the one context
// "Kardovia", with the Russian text as its source: with no translator installed the widgets
// read as they always have. Sources are written in place as
// QCoreApplication::translate("Kardovia", "...") so that lupdate finds them.

// A text of the control's own, in the language installed. The control makes its messages,
// titles and captions in Russian, without Qt; each line of one is looked up as it is or, where
// a number, a file or a description is part of it ("Нет записи № 5!", "Ошибка 53: Файл не
// найден", "Запись № 5"), by its pattern, whose parts are looked up in turn. A line that is
// neither, such as a file's path or a host's own words, is shown as it is.
[[nodiscard]] QString translatedControlText(std::u16string_view russian);

} // namespace kardovia
