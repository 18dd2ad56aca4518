// The large-table model with values a double or a millisecond cannot hold: keys and sort values
// past 2^53, with microseconds or more digits than a double has, found again exactly; the
// database's own text shown; long cells cut short for views alone; no lock held while only
// showing; a failed read told rather than shown as a blank record.
#include "sql/KeyedTableModel.h"
#include "sql/KeyedWindowCache_p.h"
#include "sql/SqlError.h"
#include "support/DriverRows.h"
#include "support/PostgresServer.h"
#include "support/TwoDesks.h"

#include <QSignalSpy>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kardovia;
using namespace kardovia::test;

namespace {

// Another program waits for no lock: a write that meets one fails at once.
class Database : public TwoDesks {
  public:
    explicit Database(const QString& driver) : TwoDesks(driver, QStringLiteral("QSQLITE_BUSY_TIMEOUT=0")) {}
};

#define REQUIRE_SERVER(database) KARDOVIA_QTEST_REQUIRE_DESKS(database)

std::unique_ptr<KeyedTableModel> openModel(const Database& database, const QString& table, int windowSize)
{
    auto model = std::make_unique<KeyedTableModel>(nullptr, database.db());
    model->setWindowSize(windowSize);
    model->setWindowLimit(3);
    if (!model->setTable(table) || !model->select()) {
        qFatal("cannot open %s: %s", qPrintable(table), qPrintable(model->lastError().text()));
    }
    return model;
}

QStringList column(const QAbstractItemModel& model, int column, int role)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row) {
        texts << model.index(row, column).data(role).toString();
    }
    return texts;
}

} // namespace

class KeyedTableExactTest : public QObject {
    Q_OBJECT

  private slots:
    // A key past 2^53: a double would take neighbours for one record, and change or delete
    // the one next to the record shown.
    void shouldChangeTheRecordShownWhateverItsKey_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("keyType");
        QTest::addColumn<int>("keyMetaType");
        QTest::newRow("PostgreSQL numeric(20,0)")
            << QStringLiteral("QPSQL") << QStringLiteral("NUMERIC(20,0)") << int(QMetaType::QString);
        QTest::newRow("PostgreSQL bigint")
            << QStringLiteral("QPSQL") << QStringLiteral("BIGINT") << int(QMetaType::LongLong);
        QTest::newRow("SQLite INTEGER") << QStringLiteral("QSQLITE") << QStringLiteral("INTEGER")
                                        << int(QMetaType::LongLong);
    }
    void shouldChangeTheRecordShownWhateverItsKey()
    {
        QFETCH(QString, driver);
        QFETCH(QString, keyType);
        QFETCH(int, keyMetaType);
        const Database database(driver);
        REQUIRE_SERVER(database);
        database.exec(QStringLiteral("CREATE TABLE big (id %1 PRIMARY KEY, note TEXT)").arg(keyType));
        QStringList ids;
        for (int i = 1; i <= 12; ++i) {
            ids << QString::number(9007199254740992LL + i); // 2^53 + i
            database.exec(QStringLiteral("INSERT INTO big VALUES (%1, 'n%2')").arg(ids.last()).arg(i));
        }
        // Windows of three rows: each continues from the last key of the one before.
        std::unique_ptr<KeyedTableModel> model = openModel(database, QStringLiteral("big"), 3);
        QCOMPARE(column(*model, 0, Qt::EditRole), ids);
        QCOMPARE(column(*model, 1, Qt::DisplayRole).size(), 12);
        QCOMPARE(column(*model, 1, Qt::DisplayRole).last(), QStringLiteral("n12"));
        for (int row = 0; row < ids.size(); ++row) {
            QCOMPARE(model->keyOf(row).metaType().id(), keyMetaType);
            QCOMPARE(model->keyOf(row).toString(), ids[row]);
            QCOMPARE(model->rowOf(model->keyOf(row)), row);
        }

        QVERIFY2(model->updateRecord(2, {{1, QStringLiteral("changed")}}), qPrintable(model->lastError().text()));
        QCOMPARE(database.texts(QStringLiteral("SELECT CAST(id AS TEXT) FROM big WHERE note = 'changed'")),
                 QStringList{ids[2]});
        QCOMPARE(model->index(2, 1).data().toString(), QStringLiteral("changed"));

        QVERIFY2(model->removeRows(6, 1), qPrintable(model->lastError().text()));
        QStringList left = ids;
        left.removeAt(6);
        QCOMPARE(database.texts(QStringLiteral("SELECT CAST(id AS TEXT) FROM big ORDER BY id")), left);
        QCOMPARE(column(*model, 0, Qt::EditRole), left);
    }

    // Values ordered, or keyed, by what a double or QDateTime cannot tell apart: every row
    // shown once and in the database's order, each found again by its key and changed; each
    // value shown as the database's text.
    void shouldContinueFromTheExactStoredValue_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("type");
        // The value of row i (1 .. 300), as an SQL expression; the sort table takes i % 100 in its
        // place, so that values tie, the key table i itself.
        QTest::addColumn<QString>("value");
        const QString pg = QStringLiteral("QPSQL");
        QTest::newRow("PostgreSQL timestamp(6)")
            << pg << QStringLiteral("TIMESTAMP(6)")
            << QStringLiteral("TIMESTAMP '2024-05-01 10:00:00' + (%1) * INTERVAL '1 microsecond'");
        QTest::newRow("PostgreSQL timestamptz")
            << pg << QStringLiteral("TIMESTAMPTZ")
            << QStringLiteral("TIMESTAMPTZ '2024-05-01 10:00:00+03' + (%1) * INTERVAL '1 microsecond'");
        QTest::newRow("PostgreSQL time(6)")
            << pg << QStringLiteral("TIME(6)") << QStringLiteral("TIME '10:00:00' + (%1) * INTERVAL '1 microsecond'");
        QTest::newRow("PostgreSQL numeric(40,30)")
            << pg << QStringLiteral("NUMERIC(40,30)") << QStringLiteral("0.1 + (%1) * 1e-25");
        QTest::newRow("PostgreSQL double precision")
            << pg << QStringLiteral("DOUBLE PRECISION") << QStringLiteral("1 + (%1) * 2.220446049250313e-16");
        QTest::newRow("PostgreSQL bigint")
            << pg << QStringLiteral("BIGINT") << QStringLiteral("9007199254740992 + (%1)");
        QTest::newRow("PostgreSQL text") << pg << QStringLiteral("TEXT") << QStringLiteral("'v' || (%1)");
        QTest::newRow("PostgreSQL real") << pg << QStringLiteral("REAL") << QStringLiteral("0.1 + (%1) * 1e-8");
        QTest::newRow("PostgreSQL interval")
            << pg << QStringLiteral("INTERVAL") << QStringLiteral("(%1) * INTERVAL '1 microsecond'");
        QTest::newRow("PostgreSQL date") << pg << QStringLiteral("DATE") << QStringLiteral("DATE '2024-05-01' + (%1)");
        QTest::newRow("PostgreSQL bytea")
            << pg << QStringLiteral("BYTEA") << QStringLiteral("decode(lpad(to_hex(%1), 4, '0'), 'hex')");
        QTest::newRow("PostgreSQL uuid") << pg << QStringLiteral("UUID")
                                         << QStringLiteral("CAST(lpad(to_hex(%1), 32, '0') AS UUID)");
        QTest::newRow("SQLite text timestamp")
            << QStringLiteral("QSQLITE") << QStringLiteral("TIMESTAMP")
            << QStringLiteral("'2024-05-01 10:00:00.000' || substr('000' || (%1), -3)");
        QTest::newRow("SQLite INTEGER") << QStringLiteral("QSQLITE") << QStringLiteral("INTEGER")
                                        << QStringLiteral("9007199254740992 + (%1)");
    }
    void shouldContinueFromTheExactStoredValue()
    {
        QFETCH(QString, driver);
        QFETCH(QString, type);
        QFETCH(QString, value);
        const Database database(driver);
        REQUIRE_SERVER(database);
        database.exec(QStringLiteral("CREATE TABLE sorted (id INTEGER PRIMARY KEY, v %1)").arg(type));
        database.exec(QStringLiteral("CREATE TABLE keyed (v %1 PRIMARY KEY, note TEXT)").arg(type));
        for (int i = 1; i <= 300; ++i) {
            // Rows stored out of their order, the values of the sort table tied in threes.
            const int spread = (i * 37) % 300;
            database.exec(QStringLiteral("INSERT INTO sorted VALUES (%1, %2)").arg(i).arg(value.arg(spread % 100)));
            database.exec(QStringLiteral("INSERT INTO keyed VALUES (%1, 'n%2')").arg(value.arg(spread)).arg(i));
        }

        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            const QString way = order == Qt::AscendingOrder ? QStringLiteral("ASC") : QStringLiteral("DESC");
            std::unique_ptr<KeyedTableModel> model = openModel(database, QStringLiteral("sorted"), 7);
            model->setSort(1, order);
            QVERIFY(model->select());
            QCOMPARE(column(*model, 0, Qt::EditRole),
                     database.texts(QStringLiteral("SELECT id FROM sorted ORDER BY v %1, id %1").arg(way)));
            // Bytes are shown as bytes, every other value as the database writes it.
            if (model->record().field(1).metaType().id() != QMetaType::QByteArray) {
                QCOMPARE(
                    column(*model, 1, Qt::DisplayRole),
                    database.texts(
                        QStringLiteral("SELECT CAST(v AS TEXT) AS shown FROM sorted ORDER BY v %1, id %1").arg(way)));
            }
            for (int row = 0; row < model->rowCount(); row += 13) {
                QCOMPARE(model->rowOf(model->keyOf(row)), row);
            }
        }

        std::unique_ptr<KeyedTableModel> model = openModel(database, QStringLiteral("keyed"), 7);
        const QStringList stored =
            database.texts(QStringLiteral("SELECT CAST(v AS TEXT) AS shown FROM keyed ORDER BY v"));
        if (model->record().field(0).metaType().id() != QMetaType::QByteArray) {
            QCOMPARE(column(*model, 0, Qt::DisplayRole), stored);
        }
        for (int row : {0, 1, 150, 299}) {
            QCOMPARE(model->rowOf(model->keyOf(row)), row);
            QVERIFY2(model->updateRecord(row, {{1, QStringLiteral("changed %1").arg(row)}}),
                     qPrintable(model->lastError().text()));
            QCOMPARE(
                database.texts(
                    QStringLiteral("SELECT CAST(v AS TEXT) AS shown FROM keyed WHERE note = 'changed %1'").arg(row)),
                QStringList{stored[row]});
        }
        QVERIFY2(model->removeRows(150, 1), qPrintable(model->lastError().text()));
        QCOMPARE(database.texts(QStringLiteral("SELECT COUNT(*) FROM keyed")), QStringList{QStringLiteral("299")});
        QCOMPARE(database.texts(QStringLiteral("SELECT note FROM keyed WHERE note = 'changed 150'")), QStringList{});
    }

    // A numeric of more digits than a double holds, shown and edited with every one.
    void shouldShowEveryDigitOfANumeric()
    {
        const Database database(QStringLiteral("QPSQL"));
        REQUIRE_SERVER(database);
        database.exec(QStringLiteral("CREATE TABLE amounts (id INTEGER PRIMARY KEY, amount NUMERIC(20,2))"));
        database.exec(QStringLiteral("INSERT INTO amounts VALUES (1, 12345678901234567.89), (2, 0.10), (3, -1), "
                                     "(4, NULL)"));
        std::unique_ptr<KeyedTableModel> model = openModel(database, QStringLiteral("amounts"), 128);
        const QStringList shown = {QStringLiteral("12345678901234567.89"), QStringLiteral("0.10"),
                                   QStringLiteral("-1.00")};
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(model->index(row, 1).data(Qt::DisplayRole).toString(), shown[row]);
            QCOMPARE(model->index(row, 1).data(Qt::EditRole).toString(), shown[row]);
        }
        QVERIFY(model->index(3, 1).data(Qt::DisplayRole).isNull());
        QVERIFY(model->index(3, 1).data(Qt::EditRole).isNull());
        QVERIFY2(model->updateRecord(1, {{1, QStringLiteral("98765432109876543.21")}}),
                 qPrintable(model->lastError().text()));
        QCOMPARE(database.texts(QStringLiteral("SELECT CAST(amount AS TEXT) FROM amounts WHERE id = 2")),
                 QStringList{QStringLiteral("98765432109876543.21")});
        QCOMPARE(model->index(1, 1).data().toString(), QStringLiteral("98765432109876543.21"));
    }

    // While a model only shows a table, reading windows all over it, another program writes.
    void shouldHoldNoLockWhileShowing_data()
    {
        QTest::addColumn<bool>("inBackground");
        QTest::newRow("counted first") << false;
        QTest::newRow("counted in the background") << true;
    }
    void shouldHoldNoLockWhileShowing()
    {
        QFETCH(bool, inBackground);
        const Database database(QStringLiteral("QSQLITE"));
        database.exec(QStringLiteral("CREATE TABLE many (id INTEGER PRIMARY KEY, note TEXT)"));
        database.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                                     "INSERT INTO many SELECT i, 'n' || i FROM n"));
        KeyedTableModel model(nullptr, database.db());
        model.setCountInBackground(inBackground);
        QVERIFY(model.setTable(QStringLiteral("many")));
        QVERIFY(model.select());
        if (inBackground) {
            model.fetchMore({});
        }
        QCOMPARE(model.rowCount(), 1000);
        for (int row : {0, 1, 127, 128, 600, 999, 300}) {
            QCOMPARE(model.index(row, 1).data().toString(), QStringLiteral("n%1").arg(row + 1));
            QSqlQuery write(database.other());
            QVERIFY2(write.exec(QStringLiteral("UPDATE many SET note = note WHERE id = %1").arg(row + 1)),
                     qPrintable(write.lastError().text()));
        }
        QCOMPARE(model.rowOf(500), 499);
        QSqlQuery write(database.other());
        QVERIFY2(write.exec(QStringLiteral("INSERT INTO many VALUES (2000, 'x')")),
                 qPrintable(write.lastError().text()));
    }

    // A cell too long to paint is cut short for views, and whole for an editor or an export.
    void shouldCutLongCellsForViewsAlone_data() { addDriverRows(); }
    void shouldCutLongCellsForViewsAlone()
    {
        QFETCH(QString, driver);
        const Database database(driver);
        REQUIRE_SERVER(database);
        database.exec(QStringLiteral("CREATE TABLE documents (id INTEGER PRIMARY KEY, title TEXT, body TEXT)"));
        const QString repeat = database.postgres() ? QStringLiteral("repeat('ab', %1)")
                                                   : QStringLiteral("replace(hex(zeroblob(%1)), '00', 'ab')");
        database.exec(QStringLiteral("INSERT INTO documents VALUES (1, 'short', 'body'), (2, 'long', %1), "
                                     "(3, 'huge', %2)")
                          .arg(repeat.arg(5000), repeat.arg(10'000'000)));
        std::unique_ptr<KeyedTableModel> model = openModel(database, QStringLiteral("documents"), 128);
        QCOMPARE(model->index(0, 2).data(Qt::DisplayRole).toString(), QStringLiteral("body"));
        for (int row : {1, 2}) {
            const QString shown = model->index(row, 2).data(Qt::DisplayRole).toString();
            QVERIFY2(shown.size() <= 1001, qPrintable(QString::number(shown.size())));
            QVERIFY(shown.startsWith(QStringLiteral("abababab")));
            QVERIFY(shown.endsWith(QChar(0x2026)));
        }
        QCOMPARE(model->index(1, 2).data(Qt::EditRole).toString(), QStringLiteral("ab").repeated(5000));
        const QString huge = model->index(2, 2).data(Qt::EditRole).toString();
        QCOMPARE(huge.size(), 20'000'000);
        QVERIFY(huge == QStringLiteral("ab").repeated(10'000'000));
        // Changing another cell of the record leaves the long one whole.
        QVERIFY2(model->updateRecord(2, {{1, QStringLiteral("huge, renamed")}}), qPrintable(model->lastError().text()));
        QCOMPARE(model->index(2, 1).data().toString(), QStringLiteral("huge, renamed"));
        QVERIFY(model->index(2, 2).data(Qt::DisplayRole).toString().size() <= 1001);
        QCOMPARE(model->index(2, 2).data(Qt::EditRole).toString().size(), 20'000'000);

        // Read back from the end, a window of the last two rows of which one is long: its cell is
        // known cut where it lands.
        database.exec(QStringLiteral("INSERT INTO documents VALUES (4, 'last', 'end')"));
        std::unique_ptr<KeyedTableModel> fromEnd = openModel(database, QStringLiteral("documents"), 2);
        QCOMPARE(fromEnd->index(3, 2).data(Qt::DisplayRole).toString(), QStringLiteral("end"));
        QVERIFY(fromEnd->index(2, 2).data(Qt::DisplayRole).toString().size() <= 1001);
        QCOMPARE(fromEnd->index(2, 2).data(Qt::EditRole).toString().size(), 20'000'000);
        QCOMPARE(fromEnd->index(3, 2).data(Qt::EditRole).toString(), QStringLiteral("end"));
        QCOMPARE(fromEnd->index(1, 2).data(Qt::EditRole).toString(), QStringLiteral("ab").repeated(5000));
    }

    // The windows kept hold a bounded number of bytes as well as of windows: past the bound the
    // one used longest ago goes, but for the one read last.
    void shouldBoundTheWindowsKeptInBytes()
    {
        constexpr qsizetype limit = 300'000;
        WindowCache cache;
        cache.setLimit(8);
        cache.setByteLimit(limit);
        const auto window = [](int first, qsizetype characters) {
            return ReadCells{{QVariant(first), QVariant(QString(characters, QLatin1Char('x')))}, {}};
        };
        // Each window of a sixth of the bound in characters, a third in bytes.
        for (int first = 0; first < 8; ++first) {
            cache.add(first, 1, window(first, limit / 6));
            QVERIFY(cache.bytes() <= limit);
        }
        QVERIFY(cache.windows().size() < 8);
        QVERIFY(cache.find(7) != nullptr);
        QVERIFY(cache.find(0) == nullptr);
        // One window past the bound alone is kept while it is the last read.
        cache.add(100, 1, window(100, limit));
        QCOMPARE(cache.windows().size(), std::size_t(1));
        QVERIFY(cache.find(100) != nullptr);
        cache.add(101, 1, window(101, 10));
        QCOMPARE(cache.windows().size(), std::size_t(1));
        QVERIFY(cache.find(101) != nullptr);
        // Rows leaving and coming into the table take their bytes with them.
        cache.add(102, 1, window(102, 10));
        cache.removeRows(101, 101);
        QVERIFY(cache.bytes() < 1000);
        cache.clear();
        QCOMPARE(cache.bytes(), qsizetype(0));
    }

    // A read that fails is told, as its kind: a lost connection, or a table gone.
    void shouldTellAReadThatFails_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("kind");
        QTest::newRow("PostgreSQL, the session ended")
            << QStringLiteral("QPSQL") << static_cast<int>(ModelFailure::Kind::ConnectionLost);
        QTest::newRow("SQLite, the table dropped") << QStringLiteral("QSQLITE") << -1;
    }
    void shouldTellAReadThatFails()
    {
        QFETCH(QString, driver);
        QFETCH(int, kind);
        const Database database(driver);
        REQUIRE_SERVER(database);
        database.exec(QStringLiteral("CREATE TABLE many (id INTEGER PRIMARY KEY, note TEXT)"));
        for (int i = 1; i <= 100; ++i) {
            database.exec(QStringLiteral("INSERT INTO many VALUES (%1, 'n%1')").arg(i));
        }
        std::unique_ptr<KeyedTableModel> model = openModel(database, QStringLiteral("many"), 10);
        QSignalSpy failed(model.get(), &KeyedTableModel::readFailed);
        QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("n1"));
        QVERIFY(!model->lastError().isValid());
        if (database.postgres()) {
            QSqlQuery pid(database.db());
            QVERIFY(pid.exec(QStringLiteral("SELECT pg_backend_pid()")) && pid.next());
            QSqlQuery end(database.other());
            QVERIFY2(end.exec(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(pid.value(0).toInt())),
                     qPrintable(end.lastError().text()));
        } else {
            QSqlQuery drop(database.other());
            QVERIFY2(drop.exec(QStringLiteral("DROP TABLE many")), qPrintable(drop.lastError().text()));
        }
        // A view paints the rows of a window it has not read: each of its cells fails.
        for (int row = 50; row < 55; ++row) {
            for (int column = 0; column < 2; ++column) {
                QVERIFY(!model->index(row, column).data().isValid());
            }
        }
        QVERIFY(model->lastError().isValid());
        // Told once, after the views are done asking.
        QCOMPARE(failed.size(), 0);
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(failed.front().front().value<QSqlError>().text(), model->lastError().text());
        ModelFailure failure;
        describeSqlError(model->lastError(), model->database(), failure);
        if (kind >= 0) {
            QCOMPARE(static_cast<int>(failure.kind), kind);
        } else {
            QVERIFY(failure.kind != ModelFailure::Kind::ConnectionLost);
        }
        QTest::qWait(20);
        QCOMPARE(failed.size(), 1);
    }
};

QTEST_GUILESS_MAIN(KeyedTableExactTest)
#include "KeyedTableExactTest.moc"
