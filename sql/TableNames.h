#pragma once

/// \file
/// A database table's columns read from its catalog, and its name made safe for QSqlTableModel.

#include <kardovia/SqlExport.h>

#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <vector>

namespace kardovia {

/// One column of a database table, as its catalog describes it.
struct KARDOVIA_SQL_EXPORT TableColumn {
    /// The column's name, exactly as stored.
    QString name;
    /// Its 1-based place in the table's primary key; 0 outside the key.
    int keyPart = 0;
    /// Whether the database gives its value: SQLite's INTEGER PRIMARY KEY, PostgreSQL's serial,
    /// identity and computed columns.
    bool generated = false;
};

/// The columns of the table `table` names on `database`, in their order; none where there is
/// no such table. The name is taken exactly (its case, quotes, spaces and dots are its own); a
/// name with a dot is the table of that whole name first, SCHEMA.TABLE where there is none.
/// Nothing of the name is ever put into a statement: the catalog is read through bound values.
/// \throws DatabaseError where the name cannot be used (a NUL, say) or the catalog cannot be read.
[[nodiscard]] KARDOVIA_SQL_EXPORT std::optional<std::vector<TableColumn>> describeTable(const QSqlDatabase& database,
                                                                                        const QString& table);

/// What to give QSqlTableModel::setTable() for the existing table `table` of `database`: its
/// name quoted, so that the model's statements and Qt's own catalog lookups read it exactly.
/// Those lookups put the name into their statements as it is, so that a name with a single
/// quote or a backslash would run as SQL there, and one with a double quote, a dot or brackets
/// would be misread: such a name is refused. So is a table with a column whose name holds a
/// double quote or brackets, which the model's statements would take as quoted already.
/// \throws DatabaseError where there is no such table or Qt's lookups or statements cannot
///         take its name or a column's.
[[nodiscard]] KARDOVIA_SQL_EXPORT QString tableNameForModel(const QSqlDatabase& database, const QString& table);

} // namespace kardovia
