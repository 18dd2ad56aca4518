#pragma once

// Table and column names that a statement built by splicing would run as SQL, or read wrongly:
// each a QTest data row, for the tests of every entry point that takes a name.

#include "support/PostgresServer.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace kardovia::test {

// The names a table or column may be given, each with a tag for a data row.
struct HostileName {
    const char* tag;
    QString name;
};

inline const QList<HostileName>& hostileNames()
{
    static const QList<HostileName> names{
        {"quote ends the literal", QStringLiteral("x'; DROP TABLE victim1; --")},
        {"leading double quote", QStringLiteral("\"t\"; drop table victim4; --")},
        {"a subquery", QStringLiteral("(select payroll from victim5) AS \"x\"")},
        {"dot inside", QStringLiteral("e.mail")},
        {"schema-like", QStringLiteral("my.table")},
        {"quotes", QStringLiteral("it's \"quoted\"")},
        {"brackets", QStringLiteral("[a].[b]")},
        {"backslash", QStringLiteral("back\\slash'")},
        {"spaces", QStringLiteral("  two words ")},
        {"Cyrillic", QStringLiteral("Контакты")},
        {"mixed case", QStringLiteral("MixedCase")},
        {"a file's base name", QStringLiteral("x'; DROP TABLE contacts; --")},
    };
    return names;
}

// Data rows of a bool "postgres" and a QString "name" column: every name over each driver.
inline void addHostileNameRows()
{
    QTest::addColumn<bool>("postgres");
    QTest::addColumn<QString>("name");
    for (const bool postgres : {false, true}) {
        for (const HostileName& name : hostileNames()) {
            QTest::addRow("%s: %s", postgres ? "postgres" : "sqlite", name.tag) << postgres << name.name;
        }
    }
}

// The tables an injected statement would drop or read: victim1 ... victim5, each holding one row.
inline const QStringList& victimTables()
{
    static const QStringList victims{"victim1", "victim2", "victim3", "victim4", "victim5", "victim", "contacts"};
    return victims;
}

inline bool makeVictims(const QSqlDatabase& db)
{
    QSqlQuery query(db);
    for (const QString& victim : victimTables()) {
        if (!query.exec(QStringLiteral("CREATE TABLE %1 (payroll TEXT)").arg(victim)) ||
            !query.exec(QStringLiteral("INSERT INTO %1 VALUES ('secret of %1')").arg(victim))) {
            return false;
        }
    }
    return true;
}

// Which victims lost their table or their row; empty where all are whole.
inline QStringList harmedVictims(const QSqlDatabase& db)
{
    QStringList harmed;
    for (const QString& victim : victimTables()) {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("SELECT payroll FROM %1").arg(victim)) || !query.next() ||
            query.value(0).toString() != QStringLiteral("secret of ") + victim || query.next()) {
            harmed.append(victim);
        }
    }
    return harmed;
}

// A database of one driver for one test: an SQLite file of its own, or a schema of its own on
// the PostgreSQL server.
class TestDatabase {
  public:
    explicit TestDatabase(bool postgres)
    {
        if (postgres) {
            server_ = std::make_unique<PostgresTestSchema>();
            return;
        }
        static int made = 0;
        name_ = QStringLiteral("test-database-%1").arg(++made);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(folder_.filePath(name_ + QStringLiteral(".sqlite")));
        db.open();
    }
    ~TestDatabase()
    {
        if (!name_.isEmpty()) {
            QSqlDatabase::database(name_, false).close();
            QSqlDatabase::removeDatabase(name_);
        }
    }
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    [[nodiscard]] PostgresTestSchema* server() const { return server_.get(); }
    [[nodiscard]] QSqlDatabase db() const
    {
        return server_ ? server_->database() : QSqlDatabase::database(name_, false);
    }

  private:
    QTemporaryDir folder_;
    QString name_;
    std::unique_ptr<PostgresTestSchema> server_;
};

} // namespace kardovia::test

// Ends the test where `database` is PostgreSQL's and there is no server, as
// KARDOVIA_QTEST_REQUIRE_POSTGRES does; checks that it is open.
#define KARDOVIA_QTEST_REQUIRE_DATABASE(database)                                                                      \
    do {                                                                                                               \
        if ((database).server() != nullptr) {                                                                          \
            KARDOVIA_QTEST_REQUIRE_POSTGRES(*(database).server());                                                     \
        }                                                                                                              \
        QVERIFY((database).db().isOpen());                                                                             \
    } while (false)
