// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

// The libpq connection under a Qt PostgreSQL connection, where the build has libpq.

#ifdef KARDOVIA_HAVE_LIBPQ

#include <libpq-fe.h>

class QSqlDatabase;

namespace kardovia::postgres {

// The PGconn the QPSQL driver of the open `database` holds; null for another driver or a
// closed connection.
[[nodiscard]] PGconn* connectionOf(const QSqlDatabase& database);

} // namespace kardovia::postgres

#endif
