#pragma once

// A database of one driver for one test, with a second connection to it as another program's:
// SQLite's a file in a folder of its own, PostgreSQL's a schema of its own on the tests' server.

#include "support/PostgresServer.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace kardovia::test {

// Runs `sql` as another program on the same database does: psql in the schema `schema` of the
// tests' server (KARDOVIA_PG) where `postgres`, sqlite3 on the file `sqliteFile` otherwise. A
// failure ends the test program.
inline void runInAnotherProgram(bool postgres, const QString& schema, const QString& sqliteFile, const QString& sql)
{
    QProcess process;
    if (postgres) {
        process.start(QStringLiteral("psql"),
                      {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                       QStringLiteral("ON_ERROR_STOP=1"), qEnvironmentVariable("KARDOVIA_PG"), QStringLiteral("-c"),
                       QStringLiteral("SET search_path TO ") + schema + QStringLiteral("; ") + sql});
    } else {
        process.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), sqliteFile, sql});
    }
    if (!process.waitForFinished(20000) || process.exitCode() != 0) {
        qFatal("the other desk's command line failed: %s %s", process.readAllStandardError().constData(),
               qPrintable(process.errorString()));
    }
}

class TwoDesks {
  public:
    // `driver` QSQLITE or QPSQL; `connectOptions` for both SQLite connections.
    explicit TwoDesks(const QString& driver, const QString& connectOptions = {})
    {
        if (driver == QStringLiteral("QPSQL")) {
            server_ = std::make_unique<PostgresTestSchema>();
            if (server_->available()) {
                other_ = server_->openConnection(QStringLiteral("other")).connectionName();
            }
            return;
        }
        static int made = 0;
        connection_ = QStringLiteral("two-desks-%1").arg(++made);
        for (const QString& name : {connection_, connection_ + QStringLiteral("-other")}) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(dir_.filePath(QStringLiteral("desks.sqlite")));
            db.setConnectOptions(connectOptions);
            if (!db.open()) {
                qFatal("cannot open the test database");
            }
        }
        other_ = connection_ + QStringLiteral("-other");
    }
    ~TwoDesks()
    {
        if (!connection_.isEmpty()) {
            for (const QString& name : {connection_, other_}) {
                QSqlDatabase::database(name, false).close();
                QSqlDatabase::removeDatabase(name);
            }
        }
    }
    TwoDesks(const TwoDesks&) = delete;
    TwoDesks& operator=(const TwoDesks&) = delete;

    [[nodiscard]] PostgresTestSchema* server() const { return server_.get(); }
    [[nodiscard]] bool postgres() const { return server_ != nullptr; }
    [[nodiscard]] QSqlDatabase db() const
    {
        return server_ ? server_->database() : QSqlDatabase::database(connection_, false);
    }
    [[nodiscard]] QSqlDatabase other() const { return QSqlDatabase::database(other_, false); }

    void exec(const QString& sql, const QSqlDatabase& on) const
    {
        QSqlQuery query(on);
        if (!query.exec(sql)) {
            qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        }
    }
    void exec(const QString& sql) const { exec(sql, db()); }

    // The first column of `select`'s rows, as text.
    [[nodiscard]] QStringList texts(const QString& select) const
    {
        QSqlQuery query(db());
        if (!query.exec(select)) {
            qFatal("%s: %s", qPrintable(select), qPrintable(query.lastError().text()));
        }
        QStringList texts;
        while (query.next()) {
            texts << query.value(0).toString();
        }
        return texts;
    }

  private:
    QTemporaryDir dir_;
    QString connection_;
    QString other_;
    std::unique_ptr<PostgresTestSchema> server_;
};

// How the other desk reaches the table: on its connection, or as another program.
enum class OtherDesk { Connection, Process };

// Two desks on one database and a third connection, neither desk's, that reads what is stored.
class CheckedDesks : public TwoDesks {
  public:
    explicit CheckedDesks(const QString& driver) : TwoDesks(driver, QStringLiteral("QSQLITE_BUSY_TIMEOUT=3000"))
    {
        if (postgres()) {
            if (server()->available()) {
                check_ = server()->openConnection(QStringLiteral("check"));
            }
            return;
        }
        check_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), db().connectionName() + QStringLiteral("-check"));
        check_.setDatabaseName(db().databaseName());
        check_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=3000"));
        if (!check_.open()) {
            qFatal("cannot open the test database");
        }
    }
    ~CheckedDesks()
    {
        if (!postgres() && check_.isValid()) {
            const QString name = check_.connectionName();
            check_.close();
            check_ = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
        }
    }
    CheckedDesks(const CheckedDesks&) = delete;
    CheckedDesks& operator=(const CheckedDesks&) = delete;

    [[nodiscard]] QSqlDatabase check() const { return check_; }

    // The other desk runs `sql`: on its connection, or in the database's command line.
    void otherRuns(OtherDesk how, const QString& sql) const
    {
        if (how == OtherDesk::Connection) {
            exec(sql, other());
            return;
        }
        runInAnotherProgram(postgres(), postgres() ? server()->schema() : QString(), db().databaseName(), sql);
    }

    // The records of `table` as the third connection counts them.
    [[nodiscard]] int countOf(const QString& table) const
    {
        QSqlQuery query(check_);
        if (!query.exec(QStringLiteral("SELECT count(*) FROM ") + table) || !query.next()) {
            qFatal("%s", qPrintable(query.lastError().text()));
        }
        return query.value(0).toInt();
    }

  private:
    QSqlDatabase check_;
};

} // namespace kardovia::test

// Ends the test where `database` is PostgreSQL's and there is no server.
#define KARDOVIA_QTEST_REQUIRE_DESKS(database)                                                                         \
    do {                                                                                                               \
        if ((database).server() != nullptr) {                                                                          \
            KARDOVIA_QTEST_REQUIRE_POSTGRES(*(database).server());                                                     \
        }                                                                                                              \
    } while (false)
