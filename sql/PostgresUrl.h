#pragma once

/// \file
/// kardovia::PostgresUrl, a PostgreSQL table named by a URL, and the QSqlDatabase connection it
/// opens.

#include <kardovia/SqlExport.h>

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace kardovia {

/// A PostgreSQL table named by a URL
///
///     postgresql://[USER[:PASSWORD]@][HOST][:PORT]/DATABASE[?KEY=VALUE&...]
///
/// with its parts percent-encoded. HOST may be a socket folder ("%2Frun%2Fpostgresql", or
/// ?host=/run/postgresql); host, port, user, password, dbname and table may come as KEY=VALUE
/// too, and every other pair is a libpq connection option (sslmode, options, ...).
struct KARDOVIA_SQL_EXPORT PostgresUrl {
    /// The user name; empty for libpq's default.
    QString user;
    /// The password; empty for none.
    QString password;
    /// A name, an address or a socket folder; empty for libpq's default.
    QString host;
    /// The port; -1 for libpq's default.
    int port = -1;
    /// The database, never empty.
    QString database;
    /// The table; empty where the URL names none.
    QString table;
    /// libpq's KEY=VALUE pairs, values quoted as libpq reads them.
    QStringList options;
};

/// Whether `text` is meant as a PostgreSQL URL rather than a file: it starts with
/// postgresql:// or postgres://.
[[nodiscard]] KARDOVIA_SQL_EXPORT bool looksLikePostgresUrl(const QString& text);

/// What `text` names, or none with `error` saying in English what is wrong with it: never a part
/// of the password. The user part reaches to the URL's last "@", so that a password may hold an
/// unencoded "/", "?", "&" or ":"; a "%" that is no escape of UTF-8 is refused, and an encoded
/// "/" (%2F) in the database's name is the name's own.
[[nodiscard]] KARDOVIA_SQL_EXPORT std::optional<PostgresUrl> parsePostgresUrl(const QString& text, QString& error);

/// The seconds a connection waits for a server to answer where the URL sets no connect_timeout.
inline constexpr int kPostgresConnectTimeout = 10;

/// The seconds a connection to `url` with `moreOptions` waits for the server: its
/// connect_timeout, or kPostgresConnectTimeout.
[[nodiscard]] KARDOVIA_SQL_EXPORT int postgresConnectTimeout(const PostgresUrl& url,
                                                             const QStringList& moreOptions = {});

/// A QPSQL connection named `connectionName` to what `url` names, not opened yet, with
/// `moreOptions` (libpq's KEY=VALUE pairs) after the URL's own options, and a connect_timeout
/// of kPostgresConnectTimeout seconds where neither sets one, so that a server that never
/// answers ends the attempt.
KARDOVIA_SQL_EXPORT QSqlDatabase addPostgresDatabase(const PostgresUrl& url, const QString& connectionName,
                                                     const QStringList& moreOptions = {});

} // namespace kardovia
