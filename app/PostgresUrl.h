#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kardovia {

// A PostgreSQL table named by a URL
//
//     postgresql://[USER[:PASSWORD]@][HOST][:PORT]/[DATABASE][?KEY=VALUE&...]
//
// with its parts percent-encoded. HOST may be a socket folder ("%2Frun%2Fpostgresql", or
// ?host=/run/postgresql); host, port, user, password, dbname and table may come as KEY=VALUE
// too, and every other pair is a libpq connection option (sslmode, options, ...).
struct PostgresUrl {
    QString user;
    QString password;
    QString host;  // a name, an address or a socket folder; empty for libpq's default
    int port = -1; // libpq's default where none is given
    QString database;
    QString table;       // empty for the database's first table
    QStringList options; // libpq's KEY=VALUE pairs, values quoted as libpq reads them
};

// Whether `text` is meant as a PostgreSQL URL rather than a file: it starts with
// postgresql:// or postgres://.
[[nodiscard]] bool looksLikePostgresUrl(const QString& text);

// What `text` names, or none with `error` saying in English what is wrong with it.
[[nodiscard]] std::optional<PostgresUrl> parsePostgresUrl(const QString& text, QString& error);

} // namespace kardovia
