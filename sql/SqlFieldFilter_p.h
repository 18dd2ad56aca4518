// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

// A navigator's filter conditions as a database's: the large-table model's with values bound,
// and a QSqlTableModel's filter text, whose setFilter() takes no values, with each name quoted
// and each value written by the driver's formatValue() rather than spliced.

#include <kardovia/ModelFilter.h>

#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>

#include <optional>

namespace kardovia {

/// A LIKE pattern that finds `text` anywhere, its wildcards and the escape (a backslash) taken
/// as themselves.
[[nodiscard]] QString likeContaining(const QString& text);
/// A GLOB pattern that finds `text` anywhere, each letter as the set of its two cases (SQLite's
/// LIKE folds ASCII letters alone), Е and Ё as one another when `yoAsYe`, and the pattern's own
/// characters taken as themselves.
[[nodiscard]] QString globContaining(const QString& text, bool yoAsYe);

/// `conditions` over the columns of `fields` as the text of a WHERE clause on `database`:
/// names quoted, values through the driver's formatValue() in the column's own type; empty for
/// none; none when a value does not convert to its column's type. A condition on a column
/// `fields` lacks is left out.
[[nodiscard]] std::optional<QString> formattedFilter(const QSqlDatabase& database, const QSqlRecord& fields,
                                                     const QList<FieldCondition>& conditions);

} // namespace kardovia
