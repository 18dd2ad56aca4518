#pragma once

/// \file
/// kardovia::describeSqlError(), the kind of a database error by its native code.

#include <kardovia/ModelAdapter.h>
#include <kardovia/SqlExport.h>

#include <QSqlError>

class QSqlDatabase;

namespace kardovia {

/// The kind of `error` by the driver's native code, with the field or constraint it names and
/// its native code and text filled into `failure`. A code of five characters is read as
/// PostgreSQL's SQLSTATE, a number of fewer digits as SQLite's extended result code.
KARDOVIA_SQL_EXPORT void describeSqlError(const QSqlError& error, ModelFailure& failure);

/// As describeSqlError(const QSqlError&, ModelFailure&), the codes read as those of
/// `database`'s driver; an error without a code on a connection that is no longer open is
/// ModelFailure::Kind::ConnectionLost.
KARDOVIA_SQL_EXPORT void describeSqlError(const QSqlError& error, const QSqlDatabase& database, ModelFailure& failure);

} // namespace kardovia
