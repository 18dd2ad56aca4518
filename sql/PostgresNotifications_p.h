// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

// The notifications that wait in the client library's queue of a QPSQL connection, delivered
// through the driver's own signal. The driver looks into that queue after each result it reads
// itself; a result read on the connection's handle past the driver (a COPY, say) can bring one
// in that it never learns of, with nothing more on the socket to wake it.

#include <QSqlDatabase>

namespace kardovia::postgres {

/// Delivers each notification waiting in the queue of `database`'s connection as QPSQL does: its
/// QSqlDriver::notification() signal for a channel the driver is subscribed to (SelfSource where
/// this session sent it), the payload as the connection's encoding writes it. Reads what has come
/// on the socket and sends the server nothing. False where this build cannot reach the
/// connection's libpq handle, and nothing is read.
[[nodiscard]] bool deliverQueuedNotifications(const QSqlDatabase& database);

} // namespace kardovia::postgres
