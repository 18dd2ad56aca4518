/*
 * Drains libpq's queue of notifications and passes each one on as the Qt driver's own signal.
 * connectionOf() gives the handle, PQconsumeInput() takes in what the socket holds, and the loop
 * then empties the queue. A build without libpq gets a stub that returns false.
 */
#include "sql/PostgresNotifications_p.h"

#include "sql/PostgresHandle_p.h"

#include <QSqlDriver>
#include <QStringList>
#include <QVariant>

namespace kardovia::postgres {

#ifdef KARDOVIA_HAVE_LIBPQ

bool deliverQueuedNotifications(const QSqlDatabase& database)
{
    PGconn* connection = connectionOf(database);
    if (connection == nullptr) {
        return false;
    }
    QSqlDriver* driver = database.driver();
    // A broken connection is told by the next statement; whatever was queued before is still read.
    (void)PQconsumeInput(connection);
    const bool utf8 = qstrcmp(pg_encoding_to_char(PQclientEncoding(connection)), "UTF8") == 0;
    const int session = PQbackendPID(connection);
    while (PGnotify* notify = PQnotifies(connection)) {
        const QString channel = QString::fromLatin1(notify->relname);
        // The list is asked for again on each turn, since a slot run by the signal below may
        // subscribe or unsubscribe.
        if (driver->subscribedToNotifications().contains(channel)) {
            const QString payload = notify->extra == nullptr ? QString()
                                    : utf8                   ? QString::fromUtf8(notify->extra)
                                                             : QString::fromLatin1(notify->extra);
            const QSqlDriver::NotificationSource source =
                notify->be_pid == session ? QSqlDriver::SelfSource : QSqlDriver::OtherSource;
            // Freed before the signal: all that it needs is copied by now.
            PQfreemem(notify);
            Q_EMIT driver->notification(channel, source, payload);
        } else {
            PQfreemem(notify);
        }
    }
    return true;
}

#else

bool deliverQueuedNotifications(const QSqlDatabase& /*database*/)
{
    return false;
}

#endif

} // namespace kardovia::postgres
