#pragma once

// The PostgreSQL server the tests work against: the one KARDOVIA_PG names, a URL as
// kardovia::parsePostgresUrl() reads it,
//
//     postgresql://[USER[:PASSWORD]@][HOST][:PORT]/DATABASE[?KEY=VALUE&...]
//
// The test command starts a server of its own and sets KARDOVIA_PG to it.
//
// A test opens a PostgresTestSchema and checks it with KARDOVIA_QTEST_REQUIRE_POSTGRES or
// KARDOVIA_GTEST_REQUIRE_POSTGRES: where there is no server the test is skipped with the
// reason, and fails with it where CI is set, so that a machine meant to test everything cannot
// pass without a server.

#include "sql/PostgresUrl.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <optional>

namespace kardovia::test {

// A schema of the test's own on the server, made when this is constructed and dropped with all
// it holds when it is destroyed, so that tests run side by side against one server without
// meeting. Every connection it opens has the schema as its search path, reconnections too.
class PostgresTestSchema {
  public:
    PostgresTestSchema()
    {
        static int made = 0;
        schema_ = QStringLiteral("kardovia_test_%1_%2_%3")
                      .arg(QCoreApplication::applicationPid())
                      .arg(QRandomGenerator::global()->generate() % 1000000)
                      .arg(++made);
        const QString given = qEnvironmentVariable("KARDOVIA_PG");
        if (given.isEmpty()) {
            unavailable_ = QStringLiteral("no PostgreSQL server: KARDOVIA_PG is not set (scripts/test starts "
                                          "a server and sets it)");
            return;
        }
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
            unavailable_ = QStringLiteral("no PostgreSQL server: Qt Sql's QPSQL driver is not installed "
                                          "(libqt6sql6-psql)");
            return;
        }
        QString error;
        const std::optional<PostgresUrl> address = parsePostgresUrl(given, error);
        if (!address) {
            unavailable_ = QStringLiteral("no PostgreSQL server: KARDOVIA_PG is no connection string: ") + error;
            return;
        }
        address_ = *address;
        QSqlDatabase first = open(QStringLiteral("main"));
        if (!first.isOpen()) {
            unavailable_ =
                QStringLiteral("no PostgreSQL server: cannot connect to KARDOVIA_PG: ") + first.lastError().text();
            first = QSqlDatabase();
            forget();
            return;
        }
        QSqlQuery create(first);
        if (!create.exec(QStringLiteral("CREATE SCHEMA ") + schema_)) {
            unavailable_ = QStringLiteral("no PostgreSQL server: cannot create a schema on KARDOVIA_PG: ") +
                           create.lastError().text();
            create = QSqlQuery();
            first = QSqlDatabase();
            forget();
        }
    }

    ~PostgresTestSchema()
    {
        if (available()) {
            // The schema's tables may be locked by the other connections' transactions.
            for (qsizetype i = 1; i < connections_.size(); ++i) {
                QSqlDatabase::database(connections_[i], false).close();
            }
            QSqlDatabase main = database();
            if (!main.isOpen()) {
                main.open(); // a test that broke the connection on purpose
            }
            QSqlQuery(main).exec(QStringLiteral("DROP SCHEMA IF EXISTS ") + schema_ + QStringLiteral(" CASCADE"));
        }
        forget();
    }

    PostgresTestSchema(const PostgresTestSchema&) = delete;
    PostgresTestSchema& operator=(const PostgresTestSchema&) = delete;

    [[nodiscard]] bool available() const { return unavailable_.isEmpty(); }
    // Why there is no server, for a skip or a failure to say.
    [[nodiscard]] const QString& unavailable() const { return unavailable_; }
    [[nodiscard]] const QString& schema() const { return schema_; }
    [[nodiscard]] const PostgresUrl& address() const { return address_; }

    // The first connection, made with the schema.
    [[nodiscard]] QSqlDatabase database() const { return QSqlDatabase::database(connections_.value(0), false); }
    // Another connection into the schema, under a name of its own made from `purpose`; closed and
    // removed with the schema.
    [[nodiscard]] QSqlDatabase openConnection(const QString& purpose) { return open(purpose); }

    // Whether a test without a server fails rather than skips: where CI is set, to anything but
    // "false" or "0".
    [[nodiscard]] static bool mustHaveServer()
    {
        const QByteArray ci = qgetenv("CI");
        return !ci.isEmpty() && ci != "false" && ci != "0";
    }

  private:
    QSqlDatabase open(const QString& purpose)
    {
        const QString name = schema_ + u'-' + purpose + u'-' + QString::number(connections_.size());
        connections_.append(name);
        // The first connection names the schema before it makes it: the server looks the search
        // path up again once the schema is there.
        QSqlDatabase db = addPostgresDatabase(
            address_, name,
            {QStringLiteral("options='-csearch_path=") + schema_ + QStringLiteral(" -cclient_min_messages=warning'")});
        db.open();
        return db;
    }

    void forget()
    {
        for (const QString& name : std::as_const(connections_)) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
        connections_.clear();
    }

    QString schema_;
    QString unavailable_;
    PostgresUrl address_;
    QStringList connections_;
};

} // namespace kardovia::test

// Ends the test where `schema` has no server: skipped with the reason, failed where CI is set.
#define KARDOVIA_QTEST_REQUIRE_POSTGRES(schema)                                                                        \
    do {                                                                                                               \
        if (!(schema).available()) {                                                                                   \
            if (kardovia::test::PostgresTestSchema::mustHaveServer()) {                                                \
                QFAIL(qPrintable((schema).unavailable()));                                                             \
            }                                                                                                          \
            QSKIP(qPrintable((schema).unavailable()));                                                                 \
        }                                                                                                              \
    } while (false)

#define KARDOVIA_GTEST_REQUIRE_POSTGRES(schema)                                                                        \
    do {                                                                                                               \
        if (!(schema).available()) {                                                                                   \
            if (kardovia::test::PostgresTestSchema::mustHaveServer()) {                                                \
                FAIL() << qPrintable((schema).unavailable());                                                          \
            }                                                                                                          \
            GTEST_SKIP() << qPrintable((schema).unavailable());                                                        \
        }                                                                                                              \
    } while (false)
