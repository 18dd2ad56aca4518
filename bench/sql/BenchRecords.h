// The records the large-table benchmarks read: records (id, f1 .. fN TEXT, then a program's own
// columns) with ids 1 .. count, field f of record i holding 'f<f>-<i in seven digits>', in SQLite
// (a temporary folder) and on the PostgreSQL server KARDOVIA_PG names (a schema of the run's own,
// vacuumed, as a table that has served a while is). Made once per program on first use and
// dropped as the application ends, while its connections still work.
#pragma once

#include "support/PostgresServer.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <utility>
#include <vector>

namespace kardovia::bench {

// Where the records are.
enum class Backend { SQLite, PostgreSQL };

// A column past the text fields, with its value for record i on each backend.
struct ExtraColumn {
    QString definition;
    QString sqliteValue;
    QString postgresValue;
};

// The shape of a program's records; `then` runs on both backends after the rows are written.
struct RecordsShape {
    QString connection; // the SQLite connection's name
    int count = 0;
    int fields = 0;
    std::vector<ExtraColumn> extra;
    QStringList then;
};

// Defined by each program that includes this header.
RecordsShape benchRecordsShape();

// The column definitions and one record's values, as `backend` writes them.
inline std::pair<QString, QString> recordsColumns(const RecordsShape& shape, Backend backend)
{
    QStringList columns;
    QStringList values;
    for (int f = 1; f <= shape.fields; ++f) {
        columns << QStringLiteral("f%1 TEXT").arg(f);
        values << (backend == Backend::SQLite ? QStringLiteral("printf('f%1-%07d', i)").arg(f)
                                              : QStringLiteral("'f%1-' || lpad(i::text, 7, '0')").arg(f));
    }
    for (const ExtraColumn& column : shape.extra) {
        columns << column.definition;
        values << (backend == Backend::SQLite ? column.sqliteValue : column.postgresValue);
    }
    return {columns.join(", "), values.join(", ")};
}

// Runs `statements` in order on `db`; the program stops at the first that fails.
inline void makeRecords(const QSqlDatabase& db, const QStringList& statements)
{
    QSqlQuery query(db);
    for (const QString& statement : statements) {
        if (!query.exec(statement)) {
            qFatal("cannot make the bench table: %s", qPrintable(query.lastError().text()));
        }
    }
}

class SqliteRecords {
  public:
    explicit SqliteRecords(const RecordsShape& shape) : connection_(shape.connection)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
        db.setDatabaseName(dir_.filePath(QStringLiteral("records.sqlite")));
        if (!db.open()) {
            qFatal("cannot open the bench database");
        }
        const auto [columns, values] = recordsColumns(shape, Backend::SQLite);
        makeRecords(db, QStringList{QStringLiteral("PRAGMA journal_mode = OFF"),
                                    QStringLiteral("CREATE TABLE records (id INTEGER PRIMARY KEY, %1)").arg(columns),
                                    QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                                   "WHERE i < %1) INSERT INTO records SELECT i, %2 FROM n")
                                        .arg(shape.count)
                                        .arg(values)} +
                            shape.then);
    }
    ~SqliteRecords()
    {
        QSqlDatabase::database(connection_, false).close();
        QSqlDatabase::removeDatabase(connection_);
    }
    SqliteRecords(const SqliteRecords&) = delete;
    SqliteRecords& operator=(const SqliteRecords&) = delete;

    [[nodiscard]] QSqlDatabase db() const { return QSqlDatabase::database(connection_); }

  private:
    QString connection_;
    QTemporaryDir dir_;
};

class PostgresRecords {
  public:
    explicit PostgresRecords(const RecordsShape& shape)
    {
        if (!schema_.available()) {
            return;
        }
        const auto [columns, values] = recordsColumns(shape, Backend::PostgreSQL);
        makeRecords(schema_.database(),
                    QStringList{QStringLiteral("CREATE TABLE records (id INTEGER PRIMARY KEY, %1)").arg(columns),
                                QStringLiteral("INSERT INTO records SELECT i, %1 FROM generate_series(1, %2) AS i")
                                    .arg(values)
                                    .arg(shape.count)} +
                        shape.then + QStringList{QStringLiteral("VACUUM ANALYZE records")});
    }

    // Why there is no server, or nothing.
    [[nodiscard]] QString unavailable() const { return schema_.unavailable(); }
    [[nodiscard]] QSqlDatabase db() const { return schema_.database(); }

  private:
    test::PostgresTestSchema schema_;
};

// The records of `backend`; a database that is not open when there is no PostgreSQL server, and
// then `unavailable` says why.
inline QSqlDatabase recordsDb(Backend backend, QString* unavailable = nullptr)
{
    static std::unique_ptr<SqliteRecords> sqlite;
    static std::unique_ptr<PostgresRecords> postgres;
    if (backend == Backend::SQLite) {
        if (!sqlite) {
            sqlite = std::make_unique<SqliteRecords>(benchRecordsShape());
            qAddPostRoutine([] { sqlite.reset(); });
        }
        return sqlite->db();
    }
    if (!postgres) {
        postgres = std::make_unique<PostgresRecords>(benchRecordsShape());
        qAddPostRoutine([] { postgres.reset(); });
    }
    if (unavailable != nullptr) {
        *unavailable = postgres->unavailable();
    }
    return postgres->db();
}

// Whether the backend's records are there, in `db` when asked; a benchmark without them is
// skipped with the reason.
inline bool recordsReady(benchmark::State& state, Backend backend, QSqlDatabase* db = nullptr)
{
    QString unavailable;
    const QSqlDatabase records = recordsDb(backend, &unavailable);
    if (!records.isOpen()) {
        state.SkipWithError(qPrintable(unavailable));
        return false;
    }
    if (db != nullptr) {
        *db = records;
    }
    return true;
}

} // namespace kardovia::bench
