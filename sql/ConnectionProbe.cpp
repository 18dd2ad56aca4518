/*
 * Finds out whether a connection still works by running a statement on it, and begins transactions
 * with an error that fits the connection's present state.
 */
#include "sql/ConnectionProbe_p.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace kardovia {

bool connectionAnswers(const QSqlDatabase& database)
{
    if (!database.isOpen()) {
        return false;
    }
    QSqlQuery probe(database);
    return probe.exec(QStringLiteral("SELECT 1"));
}

QSqlError noConnectionError()
{
    return QSqlError(QString(), QCoreApplication::translate("Kardovia", "Нет соединения с базой данных"),
                     QSqlError::ConnectionError);
}

bool beginTransaction(QSqlDatabase& database, QSqlError& error)
{
    // Tested before the driver is asked, since lastError() could still give the error that closed
    // the connection.
    if (!database.isOpen()) {
        error = noConnectionError();
        return false;
    }
    if (!database.transaction()) {
        error = database.lastError();
        return false;
    }
    return true;
}

} // namespace kardovia
