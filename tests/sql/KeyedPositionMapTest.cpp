// The large-table model's map of the places of every k-th row, with a small k so that every jump
// meets its edges: random jumps land on the exact record (every cell checked against a reference
// read of the table) while the model inserts, deletes and moves records of its own, and while
// another desk inserts and deletes on its own connection with live changes followed; every place
// the map holds stays the place of its row; a jump reads its row alone and the rows walked on from
// it either way are the exact records; a refresh or a reset drops the map and takes it anew; the
// first record is shown before the map is taken.
#include "ItemsTable.h"
#include "sql/ChangeTrigger.h"
#include "sql/KeyedTableAdapter.h"
#include "sql/KeyedTableModel.h"
#include "sql/KeyedTableModel_p.h"
#include "support/DriverRows.h"
#include "support/PostgresServer.h"
#include "support/TwoDesks.h"

#include <QAbstractItemModelTester>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>
#include <random>

using namespace kardovia;
using namespace kardovia::test;

namespace {

constexpr int kStep = 4;
constexpr int kRecords = 300;

using Database = TwoDesks;

// Records with keys past 2^53 (a double would merge neighbours), a rank with repeats and NULLs,
// and a note; `records` of them.
void makeItems(const Database& database, int records)
{
    database.exec(QStringLiteral("CREATE TABLE items (id BIGINT PRIMARY KEY, rank INTEGER, note TEXT)"));
    QSqlQuery insert(database.db());
    insert.prepare(QStringLiteral("INSERT INTO items VALUES (?, ?, ?)"));
    for (int i = 0; i < records; ++i) {
        insert.bindValue(0, Q_INT64_C(1) << 60 | i * 3);
        insert.bindValue(1, i % 7 == 0 ? QVariant() : QVariant(i % 11));
        insert.bindValue(2, QStringLiteral("n%1").arg(i));
        if (!insert.exec()) {
            qFatal("cannot fill items: %s", qPrintable(insert.lastError().text()));
        }
    }
}

PositionMap& placesOf(const KeyedTableModel& model)
{
    return KeyedTableModelPrivate::of(model)->positions;
}

// Every place the map holds is the place of its row in `rows`, and no gap is wider than k rows.
void checkPlaces(const KeyedTableModel& model, const QList<QStringList>& rows)
{
    const PositionMap& places = placesOf(model);
    QVERIFY(places.complete());
    QVERIFY(places.size() > 0);
    QVERIFY(!places.gap(static_cast<int>(rows.size())).has_value());
    for (int entry = 0; entry < static_cast<int>(places.size()); ++entry) {
        const int row = places.rowOf(entry);
        QVERIFY(row >= 0 && row < rows.size());
        const Position place = places.positionOf(entry);
        QCOMPARE(place.key.toString(), rows[row][0]);
        if (model.sortColumn() == 1) {
            QCOMPARE(place.sortValue.toString(), rows[row][1]);
        }
    }
}

// A model of the items with small windows and a map of every kStep-th row, selected.
std::unique_ptr<KeyedTableModel> openItems(const Database& database, int sortColumn, Qt::SortOrder order,
                                           bool countInBackground = false)
{
    return openItemsModel(database.db(), {8, 2, kStep, countInBackground}, sortColumn, order);
}

// The database of the global driver as `database`, holding kRecords items; the test ends where
// the driver's server is missing.
#define OPEN_ITEMS(database)                                                                                           \
    QFETCH_GLOBAL(QString, driver);                                                                                    \
    const Database database(driver);                                                                                   \
    KARDOVIA_QTEST_REQUIRE_DESKS(database);                                                                            \
    makeItems(database, kRecords)

class KeyedPositionMapTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase_data() { addDriverRows(); }

    void shouldLandOnTheExactRecordUnderOwnChanges_data()
    {
        QTest::addColumn<int>("sortColumn");
        QTest::addColumn<Qt::SortOrder>("order");
        QTest::addColumn<QString>("orderBy");
        QTest::newRow("by key") << -1 << Qt::AscendingOrder << QStringLiteral("id");
        QTest::newRow("by rank") << 1 << Qt::AscendingOrder << QStringLiteral("rank, id");
        QTest::newRow("by rank descending") << 1 << Qt::DescendingOrder << QStringLiteral("rank DESC, id DESC");
    }
    void shouldLandOnTheExactRecordUnderOwnChanges()
    {
        QFETCH(int, sortColumn);
        QFETCH(Qt::SortOrder, order);
        QFETCH(QString, orderBy);
        OPEN_ITEMS(database);
        std::unique_ptr<KeyedTableModel> model = openItems(database, sortColumn, order);
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        KeyedTableModelPrivate::of(*model)->finishPositionMap();
        QList<QStringList> rows = reference(database.db(), orderBy);
        QCOMPARE(model->rowCount(), kRecords);
        QCOMPARE(placesOf(*model).size(), static_cast<std::size_t>((kRecords + kStep - 1) / kStep));
        checkPlaces(*model, rows);

        std::mt19937 random(32);
        const auto jumps = [&](int count) {
            for (int i = 0; i < count; ++i) {
                const int row = std::uniform_int_distribution<int>(0, model->rowCount() - 1)(random);
                QCOMPARE(shown(*model, row), rows[row]);
            }
        };
        jumps(60);
        for (int round = 0; round < 24; ++round) {
            const int row = std::uniform_int_distribution<int>(0, model->rowCount() - 1)(random);
            switch (round % 4) {
            case 0: // a record inserted: a new key in the middle of the order by rank, at the end by key
                QVERIFY2(model->insertRecord({{0, (Q_INT64_C(1) << 60) + 100000 + round},
                                              {1, round % 3 == 0 ? QVariant() : QVariant(round % 11)},
                                              {2, QStringLiteral("new%1").arg(round)}}),
                         qPrintable(model->lastError().text()));
                break;
            case 1: // one record deleted
                QVERIFY2(model->removeRows(row, 1), qPrintable(model->lastError().text()));
                break;
            case 2: // records deleted around a place of the map
                QVERIFY2(model->removeRows(row / kStep * kStep,
                                           std::min(kStep + 1, model->rowCount() - row / kStep * kStep)),
                         qPrintable(model->lastError().text()));
                break;
            case 3: // a record moved in the order, or changed where it stays by key
                QVERIFY2(model->updateRecord(row, {{1, (row * 5) % 13}, {2, QStringLiteral("moved%1").arg(round)}}),
                         qPrintable(model->lastError().text()));
                break;
            }
            rows = reference(database.db(), orderBy);
            QCOMPARE(model->rowCount(), rows.size());
            jumps(15);
            checkPlaces(*model, rows);
        }
        // Every row, read from the far end back.
        for (int row = model->rowCount() - 1; row >= 0; row -= 3) {
            QCOMPARE(shown(*model, row), rows[row]);
        }
    }

    // Another desk inserts and deletes records on its own connection while live changes are
    // followed: once the model has heard of each change, random jumps land on the exact record,
    // with the map taken anew or not yet.
    void shouldLandOnTheExactRecordUnderAnotherDesksChanges()
    {
        OPEN_ITEMS(database);
        QSqlError error;
        QVERIFY2(installChangeTrigger(database.db(), QStringLiteral("items"), &error), qPrintable(error.text()));
        std::unique_ptr<KeyedTableModel> model = openItems(database, -1, Qt::AscendingOrder);
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        KeyedTableAdapter adapter(model.get());
        // As the navigator does: each change heard of is read anew.
        int refused = 0;
        connect(&adapter, &ModelAdapter::changedElsewhere, this, [&adapter, &refused] {
            ModelFailure failure;
            if (!adapter.refresh(failure)) {
                ++refused;
            }
        });
        QVERIFY(adapter.setLiveChanges(true));
        KeyedTableModelPrivate::of(*model)->finishPositionMap();
        QList<QStringList> rows = reference(database.db(), QStringLiteral("id"));
        checkPlaces(*model, rows);

        std::mt19937 random(33);
        const auto jumps = [&](int count) {
            for (int i = 0; i < count; ++i) {
                const int row = std::uniform_int_distribution<int>(0, model->rowCount() - 1)(random);
                QCOMPARE(shown(*model, row), rows[row]);
            }
        };
        for (int round = 0; round < 8; ++round) {
            const int row = std::uniform_int_distribution<int>(0, static_cast<int>(rows.size()) - 1)(random);
            const QString key = rows[row][0];
            switch (round % 4) {
            case 0: // records inserted between two of the table's
                database.exec(QStringLiteral("INSERT INTO items VALUES (%1 + 1, 5, 'theirs%2a'), (%1 + 2, NULL, "
                                             "'theirs%2b')")
                                  .arg(key)
                                  .arg(round),
                              database.other());
                break;
            case 1: // one record deleted
                database.exec(QStringLiteral("DELETE FROM items WHERE id = %1").arg(key), database.other());
                break;
            case 2: // records deleted across a place of the map
                database.exec(QStringLiteral("DELETE FROM items WHERE id >= %1 AND id <= %2")
                                  .arg(key, rows[std::min(row + kStep + 1, static_cast<int>(rows.size()) - 1)][0]),
                              database.other());
                break;
            case 3: // a record inserted past the last
                database.exec(QStringLiteral("INSERT INTO items VALUES (%1 + 1000, 3, 'theirs%2')")
                                  .arg(rows.back()[0])
                                  .arg(round),
                              database.other());
                break;
            }
            rows = reference(database.db(), QStringLiteral("id"));
            QTRY_COMPARE(model->rowCount(), static_cast<int>(rows.size()));
            jumps(15);
            KeyedTableModelPrivate::of(*model)->finishPositionMap();
            jumps(15);
            checkPlaces(*model, rows);
        }
        QCOMPARE(refused, 0);
    }

    // A record at a place of the map that takes a new sort value and stays at its row: its
    // place is forgotten, and the gap mended.
    void shouldForgetThePlaceOfARecordSortedAnewInPlace()
    {
        OPEN_ITEMS(database);
        // Ranks 0, 10, 20, ... one each, in the order of the keys.
        database.exec(QStringLiteral("UPDATE items SET rank = (id - %1) / 3 * 10").arg(Q_INT64_C(1) << 60));
        std::unique_ptr<KeyedTableModel> model = openItems(database, 1, Qt::AscendingOrder);
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        KeyedTableModelPrivate::of(*model)->finishPositionMap();
        const int row = kStep * 10;
        QCOMPARE(placesOf(*model).rowOf(placesOf(*model).atOrBefore(row)), row);
        QVERIFY(model->updateRecord(row, {{1, row * 10 + 5}}));
        const QList<QStringList> rows = reference(database.db(), QStringLiteral("rank, id"));
        QCOMPARE(rows[row][1], QString::number(row * 10 + 5));
        for (const int jump : {row + 2, row - 3, 250, row + 1}) {
            QCOMPARE(shown(*model, jump), rows[jump]);
        }
        checkPlaces(*model, rows);
    }

    // A jump over the places reads its own row alone; the rows beside it, either way, are read on
    // from it by key a window at a time: walked next or previous from jumps anywhere (a mapped
    // row, the rows beside one, a row among repeated ranks and NULLs), every row is the exact
    // record, two windows' worth of rows on.
    void shouldWalkOnFromAJumpsRowExactly_data() { shouldLandOnTheExactRecordUnderOwnChanges_data(); }
    void shouldWalkOnFromAJumpsRowExactly()
    {
        QFETCH(int, sortColumn);
        QFETCH(Qt::SortOrder, order);
        QFETCH(QString, orderBy);
        OPEN_ITEMS(database);
        std::unique_ptr<KeyedTableModel> model = openItems(database, sortColumn, order);
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        KeyedTableModelPrivate* inside = KeyedTableModelPrivate::of(*model);
        inside->finishPositionMap();
        const QList<QStringList> rows = reference(database.db(), orderBy);
        QCOMPARE(model->rowCount(), kRecords);
        const int walk = 2 * model->windowSize() + 1;
        const std::pair<int, int> jumps[] = {{kStep * 20, 1},     {kStep * 20, -1},     {kStep * 20 + 1, -1},
                                             {kStep * 30 - 1, 1}, {kStep * 30 - 1, -1}, {150, 1},
                                             {151, -1},           {kRecords - 20, 1},   {20, -1}};
        for (const auto& [row, step] : jumps) {
            // Away from every window, the row is a jump's.
            inside->windows.clear();
            QCOMPARE(shown(*model, row), rows[row]);
            const Window* read = inside->windows.find(row);
            QVERIFY(read != nullptr);
            QCOMPARE(read->rows, 1);
            for (int at = row + step, walked = 0; at >= 0 && at < kRecords && walked < walk; at += step, ++walked) {
                QCOMPARE(shown(*model, at), rows[at]);
            }
        }
    }

    // A refresh after another program changed the table takes the places anew; a reset of the
    // model's own (a change that finds the table changed under it) drops them too.
    void shouldDropThePlacesOnRefreshAndReset()
    {
        OPEN_ITEMS(database);
        std::unique_ptr<KeyedTableModel> model = openItems(database, -1, Qt::AscendingOrder);
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        KeyedTableModelPrivate* inside = KeyedTableModelPrivate::of(*model);
        inside->finishPositionMap();
        checkPlaces(*model, reference(database.db(), QStringLiteral("id")));

        // Records before every place, from elsewhere: the places held would all be one off.
        for (int i = 1; i <= 5; ++i) {
            database.exec(QStringLiteral("INSERT INTO items VALUES (%1, 1, 'early%1')").arg(i), database.other());
        }
        QVERIFY(model->select());
        QVERIFY(!placesOf(*model).complete());
        QVERIFY(placesOf(*model).reading());
        inside->finishPositionMap();
        QList<QStringList> rows = reference(database.db(), QStringLiteral("id"));
        QCOMPARE(model->rowCount(), kRecords + 5);
        checkPlaces(*model, rows);
        QCOMPARE(shown(*model, 201), rows[201]);

        // A record deleted elsewhere, then one of the model's own: the model starts over.
        database.exec(QStringLiteral("DELETE FROM items WHERE id = 3"), database.other());
        QVERIFY(model->insertRecord({{0, Q_INT64_C(1) << 61}, {2, QStringLiteral("last")}}));
        QVERIFY(!placesOf(*model).complete());
        inside->finishPositionMap();
        rows = reference(database.db(), QStringLiteral("id"));
        QCOMPARE(model->rowCount(), rows.size());
        checkPlaces(*model, rows);
        for (int row : {0, 150, 151, static_cast<int>(rows.size()) - 1, 77}) {
            QCOMPARE(shown(*model, row), rows[row]);
        }
    }

    // A change of the model's own while the places are read waits for them and keeps them in
    // step, whether it comes before the read is done or after.
    void shouldTakeThePlacesUnderWayBeforeAChange_data()
    {
        QTest::addColumn<bool>("readDone");
        QTest::newRow("read under way") << false;
        QTest::newRow("read done, not taken yet") << true;
    }
    void shouldTakeThePlacesUnderWayBeforeAChange()
    {
        QFETCH(bool, readDone);
        OPEN_ITEMS(database);
        std::unique_ptr<KeyedTableModel> model = openItems(database, 1, Qt::AscendingOrder);
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        QVERIFY(placesOf(*model).reading());
        if (readDone) {
            // Waited for without the event loop, which would take the places over.
            for (int waited = 0; waited < 10000 && !placesOf(*model).ready(); ++waited) {
                QThread::msleep(1);
            }
            QVERIFY(placesOf(*model).ready());
        }
        QVERIFY(model->removeRows(0, 3));
        QVERIFY(placesOf(*model).complete());
        QVERIFY(model->insertRecord({{0, 7}, {1, 5}, {2, QStringLiteral("seven")}}));
        const QList<QStringList> rows = reference(database.db(), QStringLiteral("rank, id"));
        QCOMPARE(model->rowCount(), rows.size());
        for (int row : {200, 17, 5, 290, 101}) {
            QCOMPARE(shown(*model, row), rows[row]);
        }
        checkPlaces(*model, rows);
    }

    // select() shows the first record at once; the places come later, in the background.
    void shouldShowTheFirstRecordBeforeThePlaces_data()
    {
        QTest::addColumn<bool>("countInBackground");
        QTest::newRow("counted first") << false;
        QTest::newRow("counted in the background") << true;
    }
    void shouldShowTheFirstRecordBeforeThePlaces()
    {
        QFETCH(bool, countInBackground);
        OPEN_ITEMS(database);
        std::unique_ptr<KeyedTableModel> model = openItems(database, -1, Qt::AscendingOrder, countInBackground);
        const QList<QStringList> rows = reference(database.db(), QStringLiteral("id"));
        // The places reach the model only through its event loop, which has not run yet.
        QVERIFY(!placesOf(*model).complete());
        QCOMPARE(shown(*model, 0), rows[0]);
        // Counted in the background, the places are taken once the rows are counted.
        QCOMPARE(placesOf(*model).reading(), !countInBackground);
        QCOMPARE(model->rowCount(), countInBackground ? 8 : kRecords);
        // The tester fetches: the rows come in, and then the places.
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        QTRY_VERIFY(placesOf(*model).complete());
        QCOMPARE(model->rowCount(), kRecords);
        checkPlaces(*model, rows);
        QCOMPARE(shown(*model, 250), rows[250]);
    }

    // A database a second connection does not reach (SQLite's in memory) and a table too small
    // to be worth it take no places, and every row is still found.
    void shouldDoWithoutPlaces()
    {
        QFETCH_GLOBAL(QString, driver);
        if (driver != QStringLiteral("QSQLITE")) {
            QSKIP("SQLite's database in memory");
        }
        {
            QSqlDatabase memory = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("memory"));
            memory.setDatabaseName(QStringLiteral(":memory:"));
            QVERIFY(memory.open());
            QSqlQuery(memory).exec(QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, note TEXT)"));
            QSqlQuery(memory).exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                                  "WHERE i < 500) INSERT INTO items SELECT i, 'n' || i FROM n"));
            KeyedTableModel model(nullptr, memory);
            model.setWindowSize(8);
            QVERIFY(model.setTable(QStringLiteral("items")));
            placesOf(model).setStep(kStep);
            QVERIFY(model.select());
            QVERIFY(!placesOf(model).reading());
            KeyedTableModelPrivate::of(model)->finishPositionMap();
            QVERIFY(!placesOf(model).complete());
            for (int row : {250, 499, 3, 400}) {
                QCOMPARE(model.index(row, 1).data().toString(), QStringLiteral("n%1").arg(row + 1));
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("memory"));

        const Database database(driver);
        makeItems(database, kStep * 16);
        std::unique_ptr<KeyedTableModel> model = openItems(database, -1, Qt::AscendingOrder);
        QVERIFY(!placesOf(*model).reading());
        QVERIFY(!placesOf(*model).complete());
    }
};

} // namespace

QTEST_GUILESS_MAIN(KeyedPositionMapTest)
#include "KeyedPositionMapTest.moc"
