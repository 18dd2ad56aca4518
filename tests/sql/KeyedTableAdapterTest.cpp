// The large-table model under a ModelNavigator, over SQLite and over PostgreSQL: the last
// record, any record and the next reached without reading the records between; and the
// adapter's changes, keys and refusals.
#include "sql/KeyedTableAdapter.h"
#include "ContactsDatabase.h"
#include "sql/KeyedTableModel.h"
#include "support/DriverRows.h"
#include "ui/ModelNavigator.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QSqlField>
#include <QSqlRecord>

#include <memory>

using namespace kardovia;
using namespace kardovia::test;

namespace {

using Changes = QMap<int, QVariant>;

// The model comes back already selected, with no sort or filter set, so a test that changes the
// sort, the filter or the way of counting must call select() again. It works on the database's own
// connection, so the database is declared before the model and outlives it. A failure ends the
// whole run through qFatal, as a helper that returns a value can't use QVERIFY.
std::unique_ptr<KeyedTableModel> openModel(const TestDatabase& database)
{
    auto model = std::make_unique<KeyedTableModel>(nullptr, database.db());
    if (!model->setTable(QStringLiteral("contacts")) || !model->select()) {
        qFatal("cannot open contacts: %s", qPrintable(model->lastError().text()));
    }
    return model;
}

// The statements a move runs, where SQLite can tell them (PostgreSQL: none are counted).
class MoveCost {
  public:
    explicit MoveCost(const TestDatabase& database)
    {
        // A null server marks the SQLite run; with a server, log_ stays null and every method here
        // does nothing or gives an empty list.
        if (database.server() == nullptr) {
            log_ = std::make_unique<StatementLog>(database.db());
        }
    }
    // Ask this before comparing statements(): without a log the list is empty, and a check for
    // zero statements would pass without proving anything.
    [[nodiscard]] bool counted() const { return log_ != nullptr; }
    [[nodiscard]] QStringList statements() const { return log_ ? log_->statements : QStringList(); }
    void reset()
    {
        if (log_) {
            log_->statements.clear();
        }
    }

  private:
    std::unique_ptr<StatementLog> log_;
};

} // namespace

// No state is shared between the tests: each makes its own database, then a model, then an adapter
// on a plain pointer to that model, so destruction runs in the reverse, needed order.
class KeyedTableAdapterTest : public QObject {
    Q_OBJECT

  private slots:
    // The rows are global data: each test runs once per driver row, multiplied by its own data
    // rows where it has some.
    void initTestCase_data() { addDriverRows(); }

    void shouldReachAnyRecordWithoutReadingThoseBetween_data()
    {
        QTest::addColumn<bool>("countedInBackground");
        QTest::newRow("counted first") << false;
        QTest::newRow("counted in the background") << true;
    }
    void shouldReachAnyRecordWithoutReadingThoseBetween()
    {
        QFETCH(bool, countedInBackground);
        QFETCH_GLOBAL(QString, driver);
        const TestDatabase database(driver, 1000);
        REQUIRE_DATABASE(database);
        const Rows stored = database.rows();
        std::unique_ptr<KeyedTableModel> model = openModel(database);
        // openModel() has already selected, so the way of counting is set here and takes part in
        // the second select() below.
        model->setCountInBackground(countedInBackground);
        QVERIFY(model->select());
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        KeyedTableAdapter adapter(model.get());
        ModelNavigator navigator;
        navigator.setAdapter(&adapter);
        QCOMPARE(navigator.currentRow(), 0);
        auto* label = navigator.findChild<QLabel*>(QStringLiteral("lblNum"));
        QVERIFY(label != nullptr);

        // Made only after the select and the navigator's first display, so that their statements
        // don't count towards the first move.
        MoveCost cost(database);
        navigator.toLast();
        QCOMPARE(navigator.currentRow(), 999);
        QCOMPARE(modelRow(*model, navigator.currentRow()), stored[999]);
        // The label counts from one: row 999 is record 1000.
        QCOMPARE(label->text(), QStringLiteral("Запись № 1000 из 1000"));
        if (cost.counted()) {
            // The last window, read back from the table's end.
            QCOMPARE(cost.statements().size(), 1);
            QVERIFY(cost.statements().filter(QStringLiteral("OFFSET")).isEmpty());
        }

        // Emptied before each measured move. The cells are read through modelRow() before the
        // count is checked, so the cost covers fetching the record as well as moving to it.
        cost.reset();
        navigator.setCurrentRow(500);
        QCOMPARE(navigator.currentRow(), 500);
        QCOMPARE(modelRow(*model, 500), stored[500]);
        if (cost.counted()) {
            // One count over keys alone to the window's start, and the window.
            QCOMPARE(cost.statements().size(), 2);
            QCOMPARE(cost.statements().filter(QStringLiteral("OFFSET")).size(), 1);
        }
        cost.reset();
        navigator.toNext();
        QCOMPARE(navigator.currentRow(), 501);
        QCOMPARE(modelRow(*model, 501), stored[501]);
        QCOMPARE(label->text(), QStringLiteral("Запись № 502 из 1000"));
        if (cost.counted()) {
            QCOMPARE(cost.statements().size(), 0); // in the window read for 500
        }
        navigator.toFirst();
        QCOMPARE(modelRow(*model, navigator.currentRow()), stored[0]);
    }

    void shouldStoreRecordsAndFindThemByKey()
    {
        QFETCH_GLOBAL(QString, driver);
        const TestDatabase database(driver, 50);
        REQUIRE_DATABASE(database);
        std::unique_ptr<KeyedTableModel> model = openModel(database);
        model->setSort(Rank, Qt::AscendingOrder);
        QVERIFY(model->select());
        KeyedTableAdapter adapter(model.get());
        ModelFailure failure;

        // An invalid value leaves the column's default: the key the database gives, rank 0.
        const int row = adapter.insertRecord(0, {QVariant(), QStringLiteral("Новый"), QStringLiteral("+7 1")}, failure);
        const QVariant key = adapter.lastInsertedKey();
        // Read after the insert, in the model's own order with the key breaking ties, so an index
        // in this list is a row of the model.
        const Rows sorted = database.rows({}, {}, QStringLiteral("rank, id"));
        QCOMPARE(row, 12); // after the twelve of rank 0 (ids 12, 24, ..., 144)
        QCOMPARE(sorted[row][Id], key);
        QCOMPARE(sorted[row][Name].toString(), QStringLiteral("Новый"));
        QCOMPARE(adapter.keyOf(row), key);
        // keyOf() and rowOf() must undo each other, also for a row that the sort has put far from
        // its place by key, as checked next.
        QCOMPARE(adapter.rowOf(key), row);
        QCOMPARE(adapter.rowOf(database.rows().at(30).at(Id)), sorted.indexOf(database.rows().at(30)));

        // Rank 3 moves the record from row 12 to the last of 51 rows. The old row number then
        // belongs to another record, so from here on the record is found by its key.
        QVERIFY(adapter.updateRecord(row, {{Rank, 3}, {City, QStringLiteral("Город 9")}}, failure));
        QCOMPARE(adapter.rowOf(key), model->rowCount() - 1); // the greatest key of the greatest rank
        QVERIFY(adapter.removeRecord(adapter.rowOf(key), failure));
        // A key that is no longer in the table gives -1.
        QCOMPARE(adapter.rowOf(key), -1);
        QCOMPARE(database.rows(QStringLiteral("id = ?"), {key}).size(), 0);

        // Compared with what the driver itself reports, as the integer type of a key may differ
        // between databases.
        QCOMPARE(adapter.columnType(Id), database.db().record(QStringLiteral("contacts")).field(Id).metaType());
        QCOMPARE(adapter.columnType(Rank).id(), adapter.columnType(Id).id());
        QCOMPARE(adapter.columnType(Name), QMetaType::fromType<QString>());
        // Each change above went straight to the database, so nothing is left waiting to be
        // stored.
        QVERIFY(!adapter.holdsChanges());
        QVERIFY(!adapter.hasPendingChanges());
    }

    void shouldTellWhyTheDatabaseRefused_data()
    {
        QTest::addColumn<int>("operation"); // 0 add, 1 edit, 2 delete
        QTest::addColumn<Changes>("values");
        QTest::addColumn<int>("kind");
        QTest::newRow("a name taken") << 0 << Changes{{Name, QStringLiteral("Имя 2")}}
                                      << int(ModelFailure::Kind::Constraint);
        QTest::newRow("a required field emptied")
            << 1 << Changes{{Phone, QVariant()}} << int(ModelFailure::Kind::Constraint);
        // Expected as ReadOnly and not Constraint, so the checks on the database's native code are
        // passed over for this row.
        QTest::newRow("the key changed") << 1 << Changes{{Id, 7}} << int(ModelFailure::Kind::ReadOnly);
        QTest::newRow("a record referred to") << 2 << Changes{} << int(ModelFailure::Kind::Constraint);
    }
    void shouldTellWhyTheDatabaseRefused()
    {
        QFETCH(int, operation);
        QFETCH(Changes, values);
        QFETCH(int, kind);
        QFETCH_GLOBAL(QString, driver);
        const TestDatabase database(driver, 10);
        REQUIRE_DATABASE(database);
        // Stored before the delete is tried, so that key 6 is referred to; the edit and the delete
        // below both work on row 1.
        database.exec(QStringLiteral("INSERT INTO orders (contact) VALUES (6)")); // row 1
        std::unique_ptr<KeyedTableModel> model = openModel(database);
        KeyedTableAdapter adapter(model.get());
        const Rows before = database.rows();
        ModelFailure failure;
        bool done = false;
        switch (operation) {
        case 0: {
            // Five invalid values, one per column, leave the defaults; only the columns under test
            // are filled. A name alone is enough for a new record, as the filter test below shows,
            // so here it is the taken name that is refused.
            QList<QVariant> record(5);
            for (auto value = values.begin(); value != values.end(); ++value) {
                record[value.key()] = value.value();
            }
            // Success is a row of zero or more. With no filter set, -1 can't mean a record stored
            // but not shown.
            done = adapter.insertRecord(10, record, failure) >= 0;
            break;
        }
        case 1: done = adapter.updateRecord(1, values, failure); break;
        default: done = adapter.removeRecord(1, failure); break;
        }
        QVERIFY(!done);
        QCOMPARE(int(failure.kind), kind);
        if (failure.kind == ModelFailure::Kind::Constraint) {
            QCOMPARE(failure.nativeCode, model->lastError().nativeErrorCode());
            QVERIFY(!failure.detail.isEmpty());
        }
        // A refused change leaves both the table and the model's row count as they were.
        QCOMPARE(database.rows(), before);
        QCOMPARE(model->rowCount(), 10);
    }

    void shouldSayARecordStoredOutOfTheFilterHasNoRow()
    {
        QFETCH_GLOBAL(QString, driver);
        const TestDatabase database(driver, 10);
        REQUIRE_DATABASE(database);
        std::unique_ptr<KeyedTableModel> model = openModel(database);
        model->setFilter(QStringLiteral("rank = ?"), {1});
        QVERIFY(model->select());
        KeyedTableAdapter adapter(model.get());
        ModelFailure failure;
        // The rank is left out and defaults to 0, which the filter on rank 1 hides. The result is
        // -1 with Rejected although the record is stored, as the query below proves, so -1 alone
        // doesn't mean that nothing was written.
        QCOMPARE(adapter.insertRecord(0, {QVariant(), QStringLiteral("Другой ранг")}, failure), -1);
        QCOMPARE(failure.kind, ModelFailure::Kind::Rejected);
        QCOMPARE(database.rows(QStringLiteral("name = ?"), {QStringLiteral("Другой ранг")}).size(), 1);
    }
};

// The navigator and its label are widgets, which need the QApplication this macro creates; a main
// without a GUI would not do.
QTEST_MAIN(KeyedTableAdapterTest)
#include "KeyedTableAdapterTest.moc"
