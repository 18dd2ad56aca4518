// A QSqlTableModel's record found by values a double or a millisecond cannot hold, under its
// adapter over SQLite and PostgreSQL, in every edit strategy: a key past 2^53 (PostgreSQL's
// numeric(20,0) up to 20 digits) and a key of a device and a time with microseconds. The edit
// and the delete of the record shown change that record and no other; records whose times
// round to one millisecond are refused rather than confused.
#include "sql/SqlTableAdapter.h"

#include "HostileNames.h"
#include "support/SqlExec.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QTest>

#include <memory>

using namespace kardovia;
using kardovia::test::exec;
using kardovia::test::TestDatabase;

namespace {

using Strategy = QSqlTableModel::EditStrategy;

// Every stored record as "key=name", the key as the database's text of `key`, in the order of
// the columns `order`.
QStringList storedRecords(const QSqlDatabase& db, const QString& table, const QString& key, const QString& order)
{
    QSqlQuery query(db);
    QStringList records;
    if (!query.exec(QStringLiteral("SELECT %2 AS stored_key, name FROM %1 ORDER BY %3").arg(table, key, order))) {
        return {QStringLiteral("unreadable: ") + query.lastError().text()};
    }
    while (query.next()) {
        records << query.value(0).toString() + u'=' + query.value(1).toString();
    }
    return records;
}

void addStrategyRows()
{
    QTest::addColumn<bool>("postgres");
    QTest::addColumn<int>("strategy");
    for (const bool postgres : {false, true}) {
        const char* driver = postgres ? "postgres" : "sqlite";
        QTest::addRow("%s: OnFieldChange", driver) << postgres << int(QSqlTableModel::OnFieldChange);
        QTest::addRow("%s: OnRowChange", driver) << postgres << int(QSqlTableModel::OnRowChange);
        QTest::addRow("%s: OnManualSubmit", driver) << postgres << int(QSqlTableModel::OnManualSubmit);
    }
}

// The model of `table` in `strategy`, sorted by its first column, selected before the adapter
// is made over it, as a form makes them.
std::unique_ptr<QSqlTableModel> selected(const QSqlDatabase& db, const QString& table, Strategy strategy)
{
    auto model = std::make_unique<QSqlTableModel>(nullptr, db);
    model->setTable(table);
    model->setEditStrategy(strategy);
    model->setSort(0, Qt::AscendingOrder);
    model->select();
    return model;
}

bool stored(SqlTableAdapter& adapter, bool done, ModelFailure& failure)
{
    return done && (!adapter.holdsChanges() || adapter.submitAll(failure));
}

} // namespace

class SqlTableAdapterExactTest : public QObject {
    Q_OBJECT

  private slots:
    void shouldChangeTheRecordShownByAKeyPastADouble_data() { addStrategyRows(); }

    void shouldChangeTheRecordShownByAKeyPastADouble()
    {
        QFETCH(bool, postgres);
        QFETCH(int, strategy);
        TestDatabase database(postgres);
        KARDOVIA_QTEST_REQUIRE_DATABASE(database);
        const QSqlDatabase db = database.db();
        // Neighbours a double cannot tell apart; on PostgreSQL past 2^64 too.
        QStringList keys{QStringLiteral("9007199254740993"), QStringLiteral("9007199254740994"),
                         QStringLiteral("9007199254740995"), QStringLiteral("9007199254740996")};
        if (postgres) {
            keys << QStringLiteral("12345678901234567891") << QStringLiteral("12345678901234567892");
        }
        QVERIFY(exec(db, QStringLiteral("CREATE TABLE big (id %1 PRIMARY KEY, name TEXT)")
                             .arg(postgres ? QStringLiteral("numeric(20,0)") : QStringLiteral("INTEGER"))));
        QStringList expected;
        for (const QString& key : keys) {
            QVERIFY(exec(db, QStringLiteral("INSERT INTO big VALUES (%1, 'n%1')").arg(key)));
            expected << key + QStringLiteral("=n") + key;
        }

        const std::unique_ptr<QSqlTableModel> model = selected(db, QStringLiteral("big"), Strategy(strategy));
        SqlTableAdapter adapter(model.get());
        QCOMPARE(model->rowCount(), keys.size());
        for (int row = 0; row < keys.size(); ++row) {
            QCOMPARE(model->data(model->index(row, 0)).toString(), keys[row]);
            QCOMPARE(adapter.rowOf(adapter.keyOf(row)), row);
        }

        ModelFailure failure;
        QVERIFY2(stored(adapter, adapter.updateRecord(2, {{1, QStringLiteral("changed")}}, failure), failure),
                 qPrintable(failure.detail));
        expected[2] = keys[2] + QStringLiteral("=changed");
        QCOMPARE(storedRecords(db, QStringLiteral("big"), QStringLiteral("CAST(id AS TEXT)"), QStringLiteral("id")),
                 expected);

        const int last = static_cast<int>(keys.size()) - 1;
        QCOMPARE(adapter.rowOf(adapter.keyOf(last)), last);
        QVERIFY2(stored(adapter, adapter.removeRecord(last, failure), failure), qPrintable(failure.detail));
        expected.removeLast();
        QCOMPARE(storedRecords(db, QStringLiteral("big"), QStringLiteral("CAST(id AS TEXT)"), QStringLiteral("id")),
                 expected);
    }

    void shouldChangeTheRecordOfAKeyWithMicroseconds_data() { addStrategyRows(); }

    // A key of a device and the time it reported, stamped to the microsecond.
    void shouldChangeTheRecordOfAKeyWithMicroseconds()
    {
        QFETCH(bool, postgres);
        QFETCH(int, strategy);
        TestDatabase database(postgres);
        KARDOVIA_QTEST_REQUIRE_DATABASE(database);
        const QSqlDatabase db = database.db();
        for (const QString& type : postgres ? QStringList{QStringLiteral("timestamp"), QStringLiteral("timestamptz")}
                                            : QStringList{QStringLiteral("TEXT")}) {
            QVERIFY(exec(db, QStringLiteral("DROP TABLE IF EXISTS readings")));
            QVERIFY(exec(db, QStringLiteral("CREATE TABLE readings (device TEXT, ts %1, name TEXT, "
                                            "PRIMARY KEY (device, ts))")
                                 .arg(type)));
            // A half millisecond rounds up, the last microsecond of a second into the next.
            const QStringList times{QStringLiteral("2024-03-01 10:00:00.123456"),
                                    QStringLiteral("2024-03-01 10:00:00.124500"),
                                    QStringLiteral("2024-03-01 10:00:00.999999")};
            for (const QString& time : times) {
                QVERIFY(exec(db, QStringLiteral("INSERT INTO readings VALUES ('d1', '%1', 'r')").arg(time)));
                QVERIFY(exec(db, QStringLiteral("INSERT INTO readings VALUES ('d2', '%1', 'r')")
                                     .arg(QString(time).replace(QStringLiteral(" 10:"), QStringLiteral(" 11:")))));
            }
            const QString key = QStringLiteral("device || ' ' || CAST(ts AS TEXT)");
            const QString order = QStringLiteral("ts");
            QStringList expected = storedRecords(db, QStringLiteral("readings"), key, order);
            QCOMPARE(expected.size(), 6);

            // Shown in the order of the times, as stored.
            const std::unique_ptr<QSqlTableModel> model = selected(db, QStringLiteral("readings"), Strategy(strategy));
            model->setSort(1, Qt::AscendingOrder);
            QVERIFY(model->select());
            SqlTableAdapter adapter(model.get());
            QCOMPARE(model->rowCount(), 6);

            for (const int row : {1, 4, 2}) {
                ModelFailure failure;
                QVERIFY2(stored(adapter, adapter.updateRecord(row, {{2, QStringLiteral("changed")}}, failure), failure),
                         qPrintable(type + QStringLiteral(": ") + failure.detail));
                expected[row].replace(QStringLiteral("=r"), QStringLiteral("=changed"));
                QCOMPARE(storedRecords(db, QStringLiteral("readings"), key, order), expected);
            }
            ModelFailure failure;
            QVERIFY2(stored(adapter, adapter.removeRecord(5, failure), failure), qPrintable(failure.detail));
            expected.removeAt(5);
            QCOMPARE(storedRecords(db, QStringLiteral("readings"), key, order), expected);
        }
    }

    void shouldRefuseTimesThatRoundToOneMillisecond_data()
    {
        QTest::addColumn<int>("strategy");
        QTest::newRow("OnFieldChange") << int(QSqlTableModel::OnFieldChange);
        QTest::newRow("OnRowChange") << int(QSqlTableModel::OnRowChange);
        QTest::newRow("OnManualSubmit") << int(QSqlTableModel::OnManualSubmit);
    }

    // Two records whose times the driver reads as one: neither is changed for the other.
    void shouldRefuseTimesThatRoundToOneMillisecond()
    {
        QFETCH(int, strategy);
        TestDatabase database(true);
        KARDOVIA_QTEST_REQUIRE_DATABASE(database);
        const QSqlDatabase db = database.db();
        QVERIFY(exec(db, QStringLiteral("CREATE TABLE readings (device TEXT, ts timestamp, name TEXT, "
                                        "PRIMARY KEY (device, ts))")));
        QVERIFY(exec(db, QStringLiteral("INSERT INTO readings VALUES ('d1', '2024-03-01 10:00:00.700100', 'r'), "
                                        "('d1', '2024-03-01 10:00:00.700200', 'r')")));
        const QStringList before =
            storedRecords(db, QStringLiteral("readings"), QStringLiteral("CAST(ts AS TEXT)"), QStringLiteral("ts"));
        const std::unique_ptr<QSqlTableModel> model = selected(db, QStringLiteral("readings"), Strategy(strategy));
        SqlTableAdapter adapter(model.get());
        ModelFailure failure;
        QVERIFY(!stored(adapter, adapter.updateRecord(0, {{2, QStringLiteral("changed")}}, failure), failure));
        QVERIFY2(failure.detail.contains(QStringLiteral("миллисекунды")), qPrintable(failure.detail));
        adapter.revertAll();
        QVERIFY(!stored(adapter, adapter.removeRecord(1, failure), failure));
        QCOMPARE(
            storedRecords(db, QStringLiteral("readings"), QStringLiteral("CAST(ts AS TEXT)"), QStringLiteral("ts")),
            before);
    }
};

QTEST_MAIN(SqlTableAdapterExactTest)
#include "SqlTableAdapterExactTest.moc"
