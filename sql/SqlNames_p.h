// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

// Table and column names in statements: quoted, never spliced, and looked up in the catalog
// through bound values alone, over SQLite and PostgreSQL.
//
// A name is taken exactly as it is written: its case, its spaces, its quotes and its dots are
// part of it. A name with a dot is first a table of that whole name; only where there is none
// is it SCHEMA.TABLE, split at the first dot that names an existing table. A name the database
// cannot hold (empty, a NUL, a broken UTF-16 surrogate, PostgreSQL's 63 bytes exceeded) is
// refused with a DatabaseError that says so, before any statement is built from it.

#include <QSqlDatabase>
#include <QSqlIndex>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kardovia::sqlnames {

/// A table found in, or meant for, a database: its schema (empty for the connection's own:
/// SQLite's main, PostgreSQL's search path) and its name, each as the catalog stores it.
struct TableName {
    QString schema;
    QString table;
};

/// One column of a table, as the catalog describes it.
struct ColumnInfo {
    QString name;
    QString type;           // the declared type ("numeric(20,2)", "TEXT", ...)
    int keyPart = 0;        // 1-based place in the primary key; 0 outside it
    bool generated = false; // the database gives its value: a serial, identity, rowid or computed column
};

/// Why `name` cannot stand in a statement on `database`, in Russian; empty where it can.
[[nodiscard]] QString nameProblem(const QSqlDatabase& database, const QString& name);

/// Throws DatabaseError where `name` cannot stand in a statement on `database`.
void requireUsableName(const QSqlDatabase& database, const QString& name);

/// `name` as one quoted identifier: "..." with every " doubled. The caller checked it with
/// requireUsableName().
[[nodiscard]] QString quotedName(const QString& name);

/// `table` quoted for a statement: "schema"."table", or "table" alone.
[[nodiscard]] QString quotedTable(const TableName& table);

/// `text` as a PostgreSQL string constant that reads the same whatever the session's
/// standard_conforming_strings says: an escape string constant, E'...', its backslashes and
/// quotes doubled. A plain constant with its quotes doubled alone ends early on a session that
/// takes backslashes as escapes, at a backslash before a quote.
[[nodiscard]] QString postgresTextConstant(const QString& text);

/// The existing table (or view) that `name` names on `database`, found through bound catalog
/// lookups; none where there is no such table.
/// \throws DatabaseError where `name` is unusable or the catalog cannot be read.
[[nodiscard]] std::optional<TableName> findTable(const QSqlDatabase& database, const QString& name);

/// The table a new table named `name` is made as: the whole name in the connection's own schema.
/// \throws DatabaseError where `name` is unusable.
[[nodiscard]] TableName newTable(const QSqlDatabase& database, const QString& name);

/// The columns of `table`, in their order, read through bound catalog lookups.
/// \throws DatabaseError where the catalog cannot be read.
[[nodiscard]] std::vector<ColumnInfo> tableColumns(const QSqlDatabase& database, const TableName& table);

/// What QSqlDatabase::record() gives, without splicing the name: the fields of `table` as the
/// driver types them, a generated column marked as an auto value.
/// \throws DatabaseError where the table cannot be read.
[[nodiscard]] QSqlRecord tableRecord(const QSqlDatabase& database, const TableName& table);

/// What QSqlDatabase::primaryIndex() gives, without splicing the name: the primary key's
/// fields in the key's order; empty where the table has none.
/// \throws DatabaseError where the table cannot be read.
[[nodiscard]] QSqlIndex tablePrimaryIndex(const QSqlDatabase& database, const TableName& table);

/// The names of `columns`.
[[nodiscard]] QStringList columnNames(const std::vector<ColumnInfo>& columns);

} // namespace kardovia::sqlnames
