#pragma once

#include "support/PostgresServer.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace kardovia::testing {

// A database the tests put a model over, with a second connection that reads what it holds as
// another program would. The model over db() must be gone before the database is.
class TestDatabase {
  public:
    enum class Engine { SQLite, PostgreSQL };

    virtual ~TestDatabase() = default;

    [[nodiscard]] virtual Engine engine() const = 0;
    // The connection the model under test works on.
    [[nodiscard]] virtual QSqlDatabase db() const = 0;
    // The connection that reads.
    [[nodiscard]] virtual QSqlDatabase reader() const = 0;

    // Runs `statement` through the model's connection; a failure ends the test program, as the
    // fixture is then wrong.
    void run(const QString& statement) const
    {
        QSqlQuery query(db());
        if (!query.exec(statement)) {
            qFatal("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
        }
    }

    // What `select` reads through the other connection, a row per line, values joined by "|",
    // NULL as "<null>".
    [[nodiscard]] QStringList read(const QString& select) const
    {
        QStringList rows;
        QSqlQuery query(reader());
        query.setForwardOnly(true);
        if (!query.exec(select)) {
            rows << QStringLiteral("<error> ") + query.lastError().text();
            return rows;
        }
        while (query.next()) {
            QStringList values;
            for (int c = 0; c < query.record().count(); ++c) {
                const QVariant value = query.value(c);
                values << (value.isNull() ? QStringLiteral("<null>") : value.toString());
            }
            rows << values.join(u'|');
        }
        query.finish(); // holds no read lock once read
        return rows;
    }

    // The column type of a key the database generates, counting up and never giving a number
    // twice.
    [[nodiscard]] QString generatedKey() const
    {
        return engine() == Engine::SQLite ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")
                                          : QStringLiteral("SERIAL PRIMARY KEY");
    }

    // After rows were inserted with keys of their own into `table`, whose key `column` the
    // database generates: the keys it generates go on after them. SQLite's AUTOINCREMENT sees
    // to that itself; a PostgreSQL sequence is told.
    void keysGivenIn(const QString& table, const QString& column) const
    {
        if (engine() == Engine::PostgreSQL) {
            run(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), (SELECT MAX(%2) FROM %1))")
                    .arg(table, column));
        }
    }
};

// A schema of the test's own on the PostgreSQL server the tests are given, with a connection for
// the model and one that reads. Check available() first: without a server there is neither.
class PostgresDatabase : public TestDatabase {
  public:
    // `schema`: statements run once through the model's connection.
    explicit PostgresDatabase(const QStringList& schema)
    {
        if (!schema_.available()) {
            return;
        }
        reader_ = schema_.openConnection(QStringLiteral("reader"));
        if (!reader_.isOpen()) {
            qFatal("cannot open a second connection: %s", qPrintable(reader_.lastError().text()));
        }
        for (const QString& statement : schema) {
            run(statement);
        }
    }

    ~PostgresDatabase() override { reader_ = QSqlDatabase(); }

    PostgresDatabase(const PostgresDatabase&) = delete;
    PostgresDatabase& operator=(const PostgresDatabase&) = delete;

    [[nodiscard]] Engine engine() const override { return Engine::PostgreSQL; }
    [[nodiscard]] QSqlDatabase db() const override { return schema_.database(); }
    [[nodiscard]] QSqlDatabase reader() const override { return reader_; }
    [[nodiscard]] const test::PostgresTestSchema& schema() const { return schema_; }

  private:
    test::PostgresTestSchema schema_;
    QSqlDatabase reader_;
};

} // namespace kardovia::testing
