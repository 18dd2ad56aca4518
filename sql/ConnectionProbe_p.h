// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

// Whether a connection still reaches its database.

class QSqlDatabase;

namespace kardovia {

// Whether `database` is open and answers a statement: a driver calls a connection open until a
// statement finds it broken.
[[nodiscard]] bool connectionAnswers(const QSqlDatabase& database);

} // namespace kardovia
