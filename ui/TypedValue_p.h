// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

namespace kardovia {

// The value a text typed into the entry dialog stands for in a column of `type`, into `value`:
// the text itself where the type is text or unknown (invalid); for another type an empty text
// is a null value of it, and any other text is read as the type (numbers as the user's locale
// writes them or with a full stop, dates and times in ISO form, a truth value as 1 or 0, true
// or false, да or нет, yes or no). False, with `value` untouched, when the text reads as no value of the type.
[[nodiscard]] bool typedValue(const QString& text, QMetaType type, QVariant& value);

// Whether `type` is one of C++'s whole-number types, signed or not.
[[nodiscard]] bool isInteger(QMetaType type);

// What a column of `type` takes, in the user's language, as a message says it after the field's
// name, its verb agreeing with it: "нужно целое число", "нужна дата в виде ГГГГ-ММ-ДД", ...
[[nodiscard]] QString expectedValue(QMetaType type);

} // namespace kardovia
