#pragma once

/// \file
/// kardovia::installChangeTrigger, what lets navigators on other connections follow a table's
/// changes live on PostgreSQL.

#include <kardovia/SqlExport.h>

#include <QSqlError>
#include <QString>

class QSqlDatabase;

namespace kardovia {

/// The SQL that makes a PostgreSQL table tell every change of a row to the navigators that
/// follow it: a function (made once per schema, `kardovia_notify_change`) and a trigger on the
/// table (`kardovia_change_notify`), after every insert, update and delete of a row, that sends
/// a notification on the channel `kardovia_` followed by the table's oid, whose payload names
/// the operation (`I`, `U` or `D`) and the record's key as a JSON array (its primary key's
/// values, in the key's order). `table` is looked up in the catalog through bound values (a
/// table of that whole name first, SCHEMA.TABLE where there is none) and quoted. Empty, with
/// `error` filled in, when there is no such table, it has no primary key, or the database is
/// not PostgreSQL. A host whose users may not make triggers has an administrator run it.
[[nodiscard]] KARDOVIA_SQL_EXPORT QString changeTriggerSql(const QSqlDatabase& database, const QString& table,
                                                           QSqlError* error = nullptr);

/// Runs changeTriggerSql() on `database` in one transaction (again and again alike: the
/// function and the trigger are replaced). On SQLite there is nothing to install (a
/// navigator notices another connection's commits by itself): true. False, with `error`
/// filled in, when the statements fail (the user may not make triggers, say) or for another
/// driver.
KARDOVIA_SQL_EXPORT bool installChangeTrigger(const QSqlDatabase& database, const QString& table,
                                              QSqlError* error = nullptr);

} // namespace kardovia
