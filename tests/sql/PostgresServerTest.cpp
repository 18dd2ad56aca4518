// The chain every PostgreSQL test stands on: KARDOVIA_PG read (PostgresUrlTest reads its
// URLs), a connection through Qt Sql's driver, a schema of the test's own, and the server's
// error codes as the driver passes them.

#include "support/PostgresServer.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using kardovia::test::PostgresTestSchema;

namespace {

// The rows of a query, each as its column values joined by "|".
QStringList rowsOf(QSqlQuery& query)
{
    QStringList rows;
    while (query.next()) {
        QStringList values;
        for (int c = 0; c < query.record().count(); ++c) {
            values.append(query.value(c).toString());
        }
        rows.append(values.join(u'|'));
    }
    return rows;
}

bool schemaExists(const QSqlDatabase& db, const QString& schema)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname = ?"));
    query.addBindValue(schema);
    return query.exec() && query.next() && query.value(0).toInt() == 1;
}

} // namespace

class PostgresServerTest : public QObject {
    Q_OBJECT

  private slots:
    // Create, insert, read back, and a UNIQUE violation known by its SQLSTATE.
    void shouldStoreAndRefuseOnTheServer()
    {
        PostgresTestSchema server;
        KARDOVIA_QTEST_REQUIRE_POSTGRES(server);
        QSqlDatabase db = server.database();
        QVERIFY(db.driver()->hasFeature(QSqlDriver::PreparedQueries));

        QSqlQuery query(db);
        QVERIFY2(query.exec("CREATE TABLE contacts (id integer PRIMARY KEY, name text NOT NULL UNIQUE, phone text)"),
                 qPrintable(query.lastError().text()));
        QVERIFY(query.prepare("INSERT INTO contacts (id, name, phone) VALUES (?, ?, ?)"));
        const QList<QStringList> rows{{"1", "Иванов", "+7 495 123-45-67"}, {"2", "Петров", ""}};
        for (const QStringList& row : rows) {
            query.addBindValue(row[0].toInt());
            query.addBindValue(row[1]);
            query.addBindValue(row[2].isEmpty() ? QVariant() : QVariant(row[2]));
            QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
        }

        QVERIFY(query.exec("SELECT id, name, phone IS NULL, phone FROM contacts ORDER BY id"));
        QCOMPARE(rowsOf(query), (QStringList{"1|Иванов|false|+7 495 123-45-67", "2|Петров|true|"}));

        QVERIFY(query.prepare("INSERT INTO contacts (id, name) VALUES (?, ?)"));
        query.addBindValue(3);
        query.addBindValue(QStringLiteral("Иванов"));
        QVERIFY(!query.exec());
        // The driver's type is no guide to the kind; the SQLSTATE is.
        QCOMPARE(query.lastError().nativeErrorCode(), QStringLiteral("23505"));
        QVERIFY2(query.lastError().databaseText().contains("contacts_name_key"),
                 qPrintable(query.lastError().databaseText()));

        QVERIFY(query.exec("SELECT count(*) FROM contacts"));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 2);
    }

    // Tests side by side on one server each see their own tables, on every connection they
    // open, and leave nothing behind.
    void shouldKeepEachTestInASchemaOfItsOwn()
    {
        QString firstSchema;
        {
            PostgresTestSchema first;
            KARDOVIA_QTEST_REQUIRE_POSTGRES(first);
            PostgresTestSchema second;
            QVERIFY2(second.available(), qPrintable(second.unavailable()));
            QVERIFY(first.schema() != second.schema());
            firstSchema = first.schema();

            QSqlQuery(first.database()).exec("CREATE TABLE t (v text)");
            QSqlQuery(first.database()).exec("INSERT INTO t VALUES ('first')");
            QSqlQuery(second.database()).exec("CREATE TABLE t (v text)");

            QSqlDatabase another = first.openConnection("another");
            QVERIFY2(another.isOpen(), qPrintable(another.lastError().text()));
            QSqlQuery query(another);
            QVERIFY(query.exec("SELECT v FROM t"));
            QCOMPARE(rowsOf(query), QStringList{"first"});

            // A connection opened again, as after a lost one, is in the schema still.
            another.close();
            QVERIFY(another.open());
            QSqlQuery again(another);
            QVERIFY(again.exec("SELECT v FROM t"));
            QCOMPARE(rowsOf(again), QStringList{"first"});

            QSqlQuery other(second.database());
            QVERIFY(other.exec("SELECT count(*) FROM t"));
            QVERIFY(other.next());
            QCOMPARE(other.value(0).toInt(), 0);
        }
        PostgresTestSchema after;
        QVERIFY2(after.available(), qPrintable(after.unavailable()));
        QVERIFY(schemaExists(after.database(), after.schema()));
        QVERIFY(!schemaExists(after.database(), firstSchema));
    }
};

QTEST_GUILESS_MAIN(PostgresServerTest)
#include "PostgresServerTest.moc"
