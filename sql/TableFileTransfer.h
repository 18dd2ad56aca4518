#pragma once

/// \file
/// Moving a table file into a database table and a table back into a table file.

#include <kardovia/SqlExport.h>

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

class QAbstractItemModel;

namespace kardovia {

/// How far an import has come: `stored` of `total` records are in the table, not yet committed.
/// Returning false stops the import, which then leaves the database as it was.
using TableFileProgress = std::function<bool(int stored, int total)>;

/// Reads the table file at `path` and stores its records in `table` of `database`, one row
/// each in the file's order: all or nothing, in one transaction.
///
/// The file is read whole first, as a control's OpenDB reads it, into a table of the import's
/// own: the thread's shared table is never touched. Field n goes into the column named
/// `columns`[n - 1], or "Поле n" without them. A table that does not exist is made, with a TEXT
/// column for each field; on PostgreSQL, which keeps no order of rows, with a key before them
/// that the database numbers in the file's order ("id", or "id_2", ... where a field has that
/// name), so that an export gives the file back. An existing table must be empty and have
/// those columns, and its other
/// columns (a generated key, say) take their defaults. The records go in
/// batches of many rows per statement, far within the driver's limit on bound values. Cells are
/// stored as text, an empty cell as an empty text.
///
/// `progress`, where given, hears after each batch how far the import has come.
/// \returns true once the records are committed; false where `progress` stopped the import.
/// \throws Error with the numbers OpenDB raises for the file (53, 62, 13, 6, 9, 7, ...), before
///         the database is touched; 9 for `columns` of another number than the file's fields;
///         DatabaseError where the database is not open, the table is not empty, a name cannot
///         be used (a NUL, say), or the database refuses a statement. Whatever is raised, the database is as it was.
[[nodiscard]] KARDOVIA_SQL_EXPORT bool importTableFile(const QString& path, const QSqlDatabase& database,
                                                       const QString& table, const QStringList& columns = {},
                                                       const TableFileProgress& progress = {});

/// Writes the rows of `model` into a table file at `path`, as a control's SaveDB does: row r
/// is record r + 1, column c field c + 1, each cell the text of its Qt::EditRole value (an
/// empty text for none). A model that fetches on demand is fetched to its end.
/// \throws Error 6 for more than 32767 rows or columns, 9 for a model of no column, 5 for the
///         first cell the file cannot hold (a character outside code page 1251, a double quote
///         directly followed by a comma, CR or LF), and SaveDB's file errors (52, 57, 61, 70,
///         75, 76), 7 without the memory. The file at `path` is untouched when it fails.
KARDOVIA_SQL_EXPORT void exportTableFile(QAbstractItemModel& model, const QString& path);

/// Writes the rows of `table` of `database` into a table file at `path`: its `columns`, or
/// all but those the database generates (a serial or identity key, SQLite's INTEGER PRIMARY
/// KEY), as fields in order; the rows in the order of the table's primary key where it has one
/// (SQLite's rowid where it has none), each value as the database's own text (every digit of a
/// numeric, a timestamp with its offset), NULL as an empty text. The table's name is taken
/// exactly, as importTableFile() takes it; a name with a dot is the table of that whole name
/// first, SCHEMA.TABLE where there is none.
/// \throws the errors of exportTableFile() for a model, and DatabaseError where the database
///         cannot be read, there is no such table or column, or a name cannot be used. The file at `path` is untouched
///         when it fails.
KARDOVIA_SQL_EXPORT void exportTableFile(const QSqlDatabase& database, const QString& table, const QString& path,
                                         const QStringList& columns = {});

} // namespace kardovia
