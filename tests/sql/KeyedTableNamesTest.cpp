// The large-table model under hostile and odd names over SQLite and PostgreSQL: a table, a key
// column and a plain column of each name read, sorted, changed, added to and deleted from as
// named, a missing table of each name refused, and no other table ever touched or read.
#include "sql/KeyedTableModel.h"
#include "sql/SqlNames_p.h"

#include "HostileNames.h"
#include "support/SqlExec.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace kardovia;
using kardovia::test::exec;
using kardovia::test::TestDatabase;

namespace {

// The texts of the column `column` of `table`, in the order of its key "Key".
QStringList stored(const QSqlDatabase& db, const QString& table, const QString& column)
{
    QSqlQuery query(db);
    QStringList values;
    if (!query.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY \"Key\"")
                        .arg(sqlnames::quotedName(column), sqlnames::quotedName(table)))) {
        values << QStringLiteral("unreadable: ") + query.lastError().text();
    }
    while (query.next()) {
        values << query.value(0).toString();
    }
    return values;
}

// The database of the row's driver as `database`, its connection as `db`, holding the victims;
// the test ends where the driver's server is missing.
#define OPEN_VICTIMS_DATABASE(database, db)                                                                            \
    QFETCH(bool, postgres);                                                                                            \
    TestDatabase database(postgres);                                                                                   \
    KARDOVIA_QTEST_REQUIRE_DATABASE(database);                                                                         \
    const QSqlDatabase db = (database).db();                                                                           \
    QVERIFY(test::makeVictims(db))

} // namespace

class KeyedTableNamesTest : public QObject {
    Q_OBJECT

  private slots:
    void shouldReadAndChangeATableOfEveryName_data() { test::addHostileNameRows(); }

    // A table of the name, with a plain column of the name too, shown, sorted by that column
    // and changed through the model; the victims stay whole and their rows are never shown.
    void shouldReadAndChangeATableOfEveryName()
    {
        QFETCH(QString, name);
        OPEN_VICTIMS_DATABASE(database, db);
        const QString column = sqlnames::quotedName(name);
        QVERIFY(exec(db, QStringLiteral("CREATE TABLE %1 (\"Key\" integer PRIMARY KEY, %2 TEXT)")
                             .arg(sqlnames::quotedName(name), column)));
        QVERIFY(exec(db, QStringLiteral("INSERT INTO %1 VALUES (1, 'b'), (2, 'a')").arg(sqlnames::quotedName(name))));

        KeyedTableModel model(nullptr, db);
        QVERIFY2(model.setTable(name), qPrintable(model.lastError().text()));
        QVERIFY2(model.select(), qPrintable(model.lastError().text()));
        QCOMPARE(model.tableName(), name);
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(model.keyColumn(), 0);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), name);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("b"));

        model.setSort(1, Qt::AscendingOrder);
        QVERIFY2(model.select(), qPrintable(model.lastError().text()));
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("a"));
        QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("b"));

        QVERIFY2(model.setData(model.index(0, 1), QStringLiteral("c")), qPrintable(model.lastError().text()));
        QCOMPARE(stored(db, name, name), QStringList({QStringLiteral("b"), QStringLiteral("c")}));
        QVERIFY2(model.insertRecord({{0, 3}, {1, QStringLiteral("d")}}), qPrintable(model.lastError().text()));
        QVERIFY2(model.removeRows(0, 1), qPrintable(model.lastError().text()));
        QCOMPARE(stored(db, name, name), QStringList({QStringLiteral("c"), QStringLiteral("d")}));
        for (int row = 0; row < model.rowCount(); ++row) {
            QVERIFY(!model.data(model.index(row, 1)).toString().contains(QStringLiteral("secret")));
        }
        QCOMPARE(test::harmedVictims(db), QStringList());
    }

    void shouldKeyATableByAColumnOfEveryName_data() { test::addHostileNameRows(); }

    // The name as the key column's, found as written, given or as the primary key's.
    void shouldKeyATableByAColumnOfEveryName()
    {
        QFETCH(QString, name);
        OPEN_VICTIMS_DATABASE(database, db);
        const QString column = sqlnames::quotedName(name);
        QVERIFY(exec(db, QStringLiteral("CREATE TABLE plain (%1 integer PRIMARY KEY, payroll TEXT)").arg(column)));
        QVERIFY(exec(db, QStringLiteral("CREATE TABLE other (%1 integer, payroll TEXT)").arg(column)));
        for (const QString& table : {QStringLiteral("plain"), QStringLiteral("other")}) {
            QVERIFY(exec(db, QStringLiteral("INSERT INTO %1 VALUES (5, 'mine'), (9, 'also mine')").arg(table)));
        }

        for (const auto& [table, key] :
             {std::pair{QStringLiteral("plain"), QString()}, std::pair{QStringLiteral("other"), name}}) {
            KeyedTableModel model(nullptr, db);
            QVERIFY2(model.setTable(table, key), qPrintable(model.lastError().text()));
            QVERIFY2(model.select(), qPrintable(model.lastError().text()));
            QCOMPARE(model.record().fieldName(0), name);
            QCOMPARE(model.keyColumn(), 0);
            QCOMPARE(model.rowCount(), 2);
            QCOMPARE(model.data(model.index(1, 0)).toInt(), 9);
            QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("also mine"));
            QCOMPARE(model.rowOf(5), 0);
            QVERIFY2(model.setData(model.index(1, 1), QStringLiteral("changed")), qPrintable(model.lastError().text()));
            QVERIFY(model.removeRows(0, 1));
            QCOMPARE(model.rowCount(), 1);
        }
        QCOMPARE(test::harmedVictims(db), QStringList());
    }

    void shouldRefuseAMissingTableOfEveryName_data() { test::addHostileNameRows(); }

    // No table of the name: refused with a message naming it, nothing run from it.
    void shouldRefuseAMissingTableOfEveryName()
    {
        QFETCH(QString, name);
        OPEN_VICTIMS_DATABASE(database, db);
        QVERIFY(exec(db, QStringLiteral("CREATE TABLE t (id integer PRIMARY KEY)")));

        KeyedTableModel model(nullptr, db);
        QVERIFY(!model.setTable(name));
        QVERIFY(model.lastError().isValid());
        QVERIFY2(model.lastError().text().contains(name), qPrintable(model.lastError().text()));
        QCOMPARE(model.columnCount(), 0);
        QVERIFY(!model.select());
        QVERIFY(!model.setTable(QStringLiteral("t"), name));
        QVERIFY2(model.lastError().text().contains(name), qPrintable(model.lastError().text()));
        QCOMPARE(test::harmedVictims(db), QStringList());
    }

    void shouldRefuseANameTheDatabaseCannotHold_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<QString>("name");
        for (const bool postgres : {false, true}) {
            const char* driver = postgres ? "postgres" : "sqlite";
            QTest::addRow("%s: empty", driver) << postgres << QString();
            QTest::addRow("%s: a NUL", driver) << postgres << QString::fromUtf16(u"a\0b; DROP TABLE victim1", 24);
        }
        QTest::addRow("postgres: past 63 bytes") << true << QString(40, QChar(u'я'));
    }

    // Refused with the reason, before a statement is written.
    void shouldRefuseANameTheDatabaseCannotHold()
    {
        QFETCH(QString, name);
        OPEN_VICTIMS_DATABASE(database, db);
        KeyedTableModel model(nullptr, db);
        QVERIFY(!model.setTable(name));
        QVERIFY(!model.lastError().text().isEmpty());
        QCOMPARE(model.columnCount(), 0);
        QCOMPARE(test::harmedVictims(db), QStringList());
    }
};

QTEST_MAIN(KeyedTableNamesTest)
#include "KeyedTableNamesTest.moc"
