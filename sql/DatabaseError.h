#pragma once

/// \file
/// kardovia::DatabaseError, a kardovia::Error that a database raised.

#include <kardovia/Error.h>
#include <kardovia/SqlExport.h>

#include <QSqlError>
#include <QString>

namespace kardovia {

/// What a database refused, or could not do, while the Sql component worked with it: an Error
/// numbered ErrorNumber::ApplicationDefined (1004) whose description says in Russian what
/// failed, with the driver's own words on the lines below, so that a host that shows any
/// Error with userMessage() shows this one too. sqlError() keeps the driver's error for a
/// host that wants its kind (describeSqlError()).
class KARDOVIA_SQL_EXPORT DatabaseError : public Error {
  public:
    /// `what` says what failed; `error` is the driver's error, invalid where the database
    /// raised none (a table that is not empty, say).
    DatabaseError(const QString& what, const QSqlError& error = QSqlError());

    /// The driver's error; invalid where there was none.
    [[nodiscard]] const QSqlError& sqlError() const noexcept { return sqlError_; }

  private:
    QSqlError sqlError_;
};

} // namespace kardovia
