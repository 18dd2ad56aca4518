// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

// Whether a connection still reaches its database, and what to say when it does not.

#include <QSqlError>

class QSqlDatabase;

namespace kardovia {

// Whether `database` is open and answers a statement: a driver calls a connection open until a
// statement finds it broken.
[[nodiscard]] bool connectionAnswers(const QSqlDatabase& database);

// What a statement on a closed connection meets. A driver that found its connection broken
// closes it and keeps the error it found then: asked again, what holds now is that there is no
// connection, not that earlier error.
[[nodiscard]] QSqlError noConnectionError();

// Begins a transaction on `database`; false, with `error`, where it cannot: noConnectionError()
// where the connection is closed already, the driver's error otherwise.
[[nodiscard]] bool beginTransaction(QSqlDatabase& database, QSqlError& error);

} // namespace kardovia
