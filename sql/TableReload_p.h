// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

// A QSqlTableModel set to its table anew, shown as it
// was: its filter, its sort, its headers and as many rows as it had fetched.

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

class QSqlTableModel;

namespace kardovia {

/// How a table model shows its table, beyond the table itself.
struct TableLook {
    QString filter;
    /// The model's ORDER BY clause, as the model writes it; empty when it does not sort.
    QString orderBy;
    /// The horizontal headers set on it: per column, the value of each role set.
    QList<QHash<int, QVariant>> headers;
    int fetchedRows = 0;
};

/// How `table` shows its table now.
[[nodiscard]] TableLook lookOf(const QSqlTableModel& table);

/// Sets `table` to its table anew (which drops the statements it prepared on its connection,
/// and every change it holds), shows it as `look` says and selects it, fetching as far as it
/// had. False when the table cannot be selected; the model's lastError() says why.
[[nodiscard]] bool setTableAnew(QSqlTableModel& table, const TableLook& look);

} // namespace kardovia
