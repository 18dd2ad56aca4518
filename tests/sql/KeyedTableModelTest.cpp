// The large-table model over SQLite and over PostgreSQL: its rows against the table read whole,
// in every order and filter and however they are reached; what each read costs in statements;
// changes reaching the database and every view; refusals leaving both as they were.
#include "sql/KeyedTableModel.h"
#include "ContactsDatabase.h"
#include "support/DriverRows.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSqlField>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>

using namespace kardovia;
using namespace kardovia::test;

namespace {

// Cells of a failing row as text: a null variant prints as NULL, so a missing city and an empty
// one look different in the message.
QString describe(const QVariantList& cells)
{
    QStringList texts;
    for (const QVariant& cell : cells) {
        texts << (cell.isNull() ? QStringLiteral("NULL") : cell.toString());
    }
    return texts.join(QStringLiteral(", "));
}

// The first difference between the model's rows, read in `order` of rows, and `expected`, or
// nothing when they agree.
QString differenceFrom(const QAbstractItemModel& model, const Rows& expected, const QList<int>& order)
{
    // The counts are compared first because the loop below indexes `expected` with rows that were
    // made for its size. A model with a row too many or too few ends here.
    if (model.rowCount() != expected.size()) {
        return QStringLiteral("%1 rows, expected %2").arg(model.rowCount()).arg(expected.size());
    }
    // Rows not named in `order` are not looked at. Forwards, backwards and shuffled name every row
    // once; jumps names a selection, so it proves less about the rest.
    for (int row : order) {
        const QVariantList got = modelRow(model, row);
        if (got != expected[row]) {
            return QStringLiteral("row %1: (%2), expected (%3)").arg(row).arg(describe(got), describe(expected[row]));
        }
    }
    return {};
}

QList<int> forwards(int count)
{
    QList<int> rows(count);
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

QList<int> backwards(int count)
{
    QList<int> rows = forwards(count);
    std::reverse(rows.begin(), rows.end());
    return rows;
}

// A fixed seed gives the same permutation on each run with the same standard library, so a failure
// in a shuffled read can be repeated.
QList<int> shuffled(int count, quint32 seed)
{
    QList<int> rows = forwards(count);
    QRandomGenerator random(seed);
    std::shuffle(rows.begin(), rows.end(), random);
    return rows;
}

// Far rows and their neighbours on either side, in the order a user jumping about reaches them.
QList<int> jumps(int count)
{
    // For 200 rows this starts 100, 101, 99, 102, then 199, 198, then 0, 1, 2, then 66, 67, 65,
    // 68. The last centre, 99, comes back to rows read at the start, by when a model that keeps
    // few windows has had to drop some.
    QList<int> rows;
    for (int far : {count / 2, count - 1, 0, count / 3, 2 * count / 3, count / 2 - 1}) {
        for (int row : {far, far + 1, far - 1, far + 2}) {
            // Neighbours past either end are left out: around row 199 of 200, rows 200 and 201 go.
            // With a count of 0 nothing passes, and the list is empty.
            if (row >= 0 && row < count) {
                rows << row;
            }
        }
    }
    return rows;
}

// Every signal of the model that tells of a change, as text.
class ChangeLog {
  public:
    // Each connection has context_ as its receiver, so all of them end with the log and a model
    // that outlives it calls no dead lambda. Signals sent before the log is made are not in it,
    // which is why the tests make it after the first select and reads.
    explicit ChangeLog(const QAbstractItemModel& model)
    {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &context_,
                         [this](const QModelIndex&, int first, int last) {
                             said << QStringLiteral("inserted %1..%2").arg(first).arg(last);
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &context_,
                         [this](const QModelIndex&, int first, int last) {
                             said << QStringLiteral("removed %1..%2").arg(first).arg(last);
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved, &context_,
                         [this](const QModelIndex&, int first, int, const QModelIndex&, int to) {
                             // Qt gives the destination as a row counted before the move. A row
                             // moved down from 2 to 63 therefore lands at 62, while one moved up
                             // from 70 to 10 lands at 10.
                             said << QStringLiteral("moved %1 to %2").arg(first).arg(to);
                         });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &context_,
                         [this](const QModelIndex& from, const QModelIndex& to) {
                             // Rows alone are logged: a change to one cell and a change to several
                             // cells of the same record read the same.
                             said << QStringLiteral("changed %1..%2").arg(from.row()).arg(to.row());
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, &context_, [this] { said << "reset"; });
    }
    QStringList said;

  private:
    // Declared after `said`, so destroyed before it: the connections are gone by the time the list
    // they write to is.
    QObject context_;
};

// How the rows are shown: a filter with its values and an order, given to the model and, as
// SQL, to the table read whole.
struct View {
    QString filter;
    QVariantList values;
    int sortColumn = -1;
    Qt::SortOrder order = Qt::AscendingOrder;

    // NULL sorts where the database puts it: first in SQLite, last in PostgreSQL.
    [[nodiscard]] QString orderSql() const
    {
        // Indexed by the column constants, so the names must stay in the order of the table's
        // columns.
        static const QStringList names = {"id", "name", "phone", "city", "rank"};
        const QString way = order == Qt::AscendingOrder ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
        // No sort column and the key column both mean the key alone. The direction still counts,
        // so a View with no sort column and a descending order runs from the highest id.
        if (sortColumn < 0 || sortColumn == Id) {
            return QStringLiteral("id") + way;
        }
        // The id breaks ties in the same direction as the column: rank descending gives "rank
        // DESC, id DESC". Without it, rows of equal rank could come in whatever order the database
        // chose, and comparing row by row would mean nothing.
        return names[sortColumn] + way + QStringLiteral(", id") + way;
    }

    // QVERIFY2 returns from this helper and not from the test calling it. A failed select is
    // recorded, and the test goes on to its next line.
    void applyTo(KeyedTableModel& model) const
    {
        model.setFilter(filter, values);
        model.setSort(sortColumn, order);
        QVERIFY2(model.select(), qPrintable(model.lastError().text()));
    }

    // What the model should show, read by a single query that shares no window or key logic with
    // it. It has to be read again after each change.
    [[nodiscard]] Rows stored(const TestDatabase& database) const { return database.rows(filter, values, orderSql()); }
};

} // namespace

// Makes View usable as a column of test data. The macro has to stand at global scope, hence its
// place after the unnamed namespace.
Q_DECLARE_METATYPE(View)
using Operation = std::function<bool(KeyedTableModel&)>;
Q_DECLARE_METATYPE(Operation)

class KeyedTableModelTest : public QObject {
    Q_OBJECT

  private:
    // A model of the contacts by key, already selected. With a window of 7 rows and a limit of 3,
    // it keeps at most 21 rows at hand. A failure ends the whole run, since QVERIFY returns no
    // value and so cannot be used in a function that must return one.
    static std::unique_ptr<KeyedTableModel> openModel(const TestDatabase& database, int windowSize, int windowLimit)
    {
        auto model = std::make_unique<KeyedTableModel>(nullptr, database.db());
        model->setWindowSize(windowSize);
        model->setWindowLimit(windowLimit);
        if (!model->setTable(QStringLiteral("contacts")) || !model->select()) {
            qFatal("cannot open contacts: %s", qPrintable(model->lastError().text()));
        }
        return model;
    }

  private slots:
    // Every test runs over each database.
    void initTestCase_data() { addDriverRows(); }

    void shouldShowTheTableInItsOrderHoweverTheRowsAreReached_data()
    {
        QTest::addColumn<View>("view");
        QTest::newRow("by key") << View{};
        QTest::newRow("by key, descending") << View{{}, {}, Id, Qt::DescendingOrder};
        QTest::newRow("by a column with NULLs") << View{{}, {}, City, Qt::AscendingOrder};
        QTest::newRow("by a column with NULLs, descending") << View{{}, {}, City, Qt::DescendingOrder};
        QTest::newRow("by a column of ties") << View{{}, {}, Rank, Qt::AscendingOrder};
        // AND binds more tightly than OR in SQL. A condition for continuing from a key, joined to
        // this filter without brackets, would apply to the second half alone and let rows of the
        // first half through again.
        QTest::newRow("filtered") << View{QStringLiteral("rank = ? OR city IS NULL"), {2}};
        // Two values fill the placeholders in order, and whatever values the model adds of its own
        // for continuing or counting must not shift them. Ties and a descending order come on top.
        QTest::newRow("filtered, by a column of ties, descending")
            << View{QStringLiteral("id > ? AND id < ?"), {30, 500}, Rank, Qt::DescendingOrder};
        QTest::newRow("filtered, by a column with NULLs")
            << View{QStringLiteral("rank <> ?"), {1}, City, Qt::AscendingOrder};
        // No row at all: every reading order is empty, so what is checked is that the model
        // reports 0 rows and finds no key.
        QTest::newRow("filtered to nothing") << View{QStringLiteral("rank > ?"), {9}};
    }
    // The table is read whole once, as nothing writes to it here. The model is then checked both
    // ways: from a row to its cells and key, and from a key back to its row.
    void shouldShowTheTableInItsOrderHoweverTheRowsAreReached()
    {
        QFETCH(View, view);
        QFETCH_GLOBAL(QString, driver);
        const TestDatabase database(driver, 200);
        REQUIRE_DATABASE(database);
        const Rows expected = view.stored(database);
        const int count = static_cast<int>(expected.size());
        // Small windows, few kept: every way of reading crosses many windows and drops some.
        for (const QList<int>& order : {forwards(count), backwards(count), shuffled(count, 7), jumps(count)}) {
            // A new model for each order, so that none finds windows left by the one before.
            std::unique_ptr<KeyedTableModel> model = openModel(database, 7, 3);
            // Attached before the view is applied, so the reset that select causes is checked too.
            // In this mode a breach of the item model's rules ends the run at once.
            QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
            view.applyTo(*model);
            const QString difference = differenceFrom(*model, expected, order);
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
            for (int row : order) {
                QCOMPARE(model->keyOf(row), expected[row][Id]);
            }
        }
        // This model has read no rows for the view, so rowOf has to place keys that lie in no
        // window yet. The shuffled order keeps one answer from leading simply to the next.
        std::unique_ptr<KeyedTableModel> model = openModel(database, 7, 3);
        view.applyTo(*model);
        for (int row : shuffled(count, 11)) {
            QCOMPARE(model->rowOf(expected[row][Id]), row);
        }
        QCOMPARE(model->rowOf(1), -1); // no such id
    }

    // What a read costs: a row next to a window or an end one statement continuing from a known
    // key; any other one statement that counts over keys alone and one that reads the window.
    void shouldReachAnyRowInAtMostTwoStatements_data()
    {
        QTest::addColumn<View>("view");
        QTest::addColumn<QList<int>>("readBefore");
        QTest::addColumn<QList<int>>("read");
        QTest::addColumn<int>("statements");
        QTest::addColumn<int>("offsets");
        const int last = 999;
        // Descending over a column with NULLs, where continuing from a known row takes the sort
        // value and the id together, and the sort value may be NULL.
        const View sorted{{}, {}, City, Qt::DescendingOrder};
        QTest::newRow("the first row") << View{} << QList<int>{} << QList<int>{0} << 1 << 0;
        // Read from the end of the order, so it costs the same as the first row: no OFFSET
        // stepping over the 999 rows before it.
        QTest::newRow("the last row") << View{} << QList<int>{} << QList<int>{last} << 1 << 0;
        QTest::newRow("the last row, sorted") << sorted << QList<int>{} << QList<int>{last} << 1 << 0;
        // Row 503 lies in the window that reading row 500 brought in, so nothing is sent.
        QTest::newRow("a row read before") << View{} << QList<int>{500} << QList<int>{503} << 0 << 0;
        QTest::newRow("the row after a window") << View{} << QList<int>{0} << QList<int>{10} << 1 << 0;
        // The last window holds rows 990 to 999. Row 989 touches it, so the read goes backwards
        // from the key of row 990.
        QTest::newRow("the row before a window") << View{} << QList<int>{last} << QList<int>{989} << 1 << 0;
        QTest::newRow("a row far from any") << View{} << QList<int>{} << QList<int>{500} << 2 << 1;
        QTest::newRow("a row far from any, sorted") << sorted << QList<int>{} << QList<int>{500} << 2 << 1;
        // Windows at both ends are of no help to row 400, which touches neither: it is counted to
        // like any other far row.
        QTest::newRow("a row between windows") << View{} << QList<int>{0, last} << QList<int>{400} << 2 << 1;
        // 1000 rows in windows of 10 make 100 statements. Each window continues from the last, so
        // none needs an OFFSET, although the limit of 4 windows means earlier ones are dropped on
        // the way.
        QTest::newRow("every row forwards") << View{} << QList<int>{} << forwards(1000) << 100 << 0;
        QTest::newRow("every row backwards, sorted") << sorted << QList<int>{} << backwards(1000) << 100 << 0;
        // Rows 500 to 599. Ten statements are expected since the window around row 500 reaches to
        // both sides of it: one starting at row 500 would leave rows 510 to 599, which take nine.
        QTest::newRow("on from a far row") << View{} << QList<int>{500} << forwards(1000).mid(500, 100) << 10 << 0;
        // Rows 500 down to 401. Part of the first ten is already in the window around row 500, and
        // the rest, more than 90 rows, still takes ten reads.
        QTest::newRow("back from a far row") << View{} << QList<int>{500} << backwards(501).mid(0, 100) << 10 << 0;
    }
    void shouldReachAnyRowInAtMostTwoStatements()
    {
        QFETCH(View, view);
        QFETCH(QList<int>, readBefore);
        QFETCH(QList<int>, read);
        QFETCH(int, statements);
        QFETCH(int, offsets);
        QFETCH_GLOBAL(QString, driver);
        if (driver != QStringLiteral("QSQLITE")) {
            QSKIP("the statements are counted by SQLite's trace");
        }
        const TestDatabase database(driver, 1000);
        const Rows expected = view.stored(database);
        std::unique_ptr<KeyedTableModel> model = openModel(database, 10, 4);
        view.applyTo(*model);
        for (int row : readBefore) {
            QCOMPARE(modelRow(*model, row), expected[row]);
        }
        // Made after select and the reads of `readBefore`, so their statements are not counted.
        // Only what the rows in `read` cost is in the log.
        StatementLog log(database.db());
        for (int row : read) {
            QCOMPARE(modelRow(*model, row), expected[row]);
        }
        QCOMPARE(log.statements.size(), statements);
        // OFFSET marks the statements that step over rows to reach a far one. Their cost grows
        // with the distance, so they must not carry the other cells along; the phone column stands
        // for those cells here.
        const QStringList counted = log.statements.filter(QStringLiteral("OFFSET"));
        QCOMPARE(counted.size(), offsets);
        for (const QString& statement : counted) {
            QVERIFY2(!statement.contains(QStringLiteral("\"phone\"")), qPrintable(statement)); // keys alone
        }
    }

    void shouldStoreEachChangeAtOnceAndTellEveryView_data()
    {
        QTest::addColumn<View>("view");
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QStringList>("said");
        const View byRank{{}, {}, Rank, Qt::AscendingOrder};
        const View rankBelowTwo{QStringLiteral("rank < ?"), {2}};
        // The lambda is wrapped in Operation because a test row takes values of exactly its
        // column's type, and a bare lambda has a type of its own.
        QTest::newRow("a cell") << View{} << Operation([](KeyedTableModel& m) {
            return m.setData(m.index(7, Name), QStringLiteral("Новое имя"));
        }) << QStringList{"changed 7..7"};
        // An invalid QVariant is written as NULL, which the city column accepts. The phone column
        // refuses it, as a later test shows.
        QTest::newRow("a NULL") << View{}
                                << Operation([](KeyedTableModel& m) { return m.setData(m.index(3, City), QVariant()); })
                                << QStringList{"changed 3..3"};
        // Two cells of one record are one change to the views, not one for each cell.
        QTest::newRow("several cells of a record") << View{} << Operation([](KeyedTableModel& m) {
            return m.updateRecord(12, {{Name, QStringLiteral("Другое")}, {Phone, QStringLiteral("112")}});
        }) << QStringList{"changed 12..12"};
        // 80 records share four ranks, 20 to each, so rank 3 fills rows 60 to 79. Leaving rank 0
        // shifts those rows up by one, and by its id the record comes third among them, at row 62.
        // The move is told first, so the change then names the new row.
        QTest::newRow("the sort column, moving the row down")
            << byRank << Operation([](KeyedTableModel& m) { return m.setData(m.index(2, Rank), 3); })
            << QStringList{"moved 2 to 63", "changed 62..62"};
        QTest::newRow("the sort column, moving the row up")
            << byRank << Operation([](KeyedTableModel& m) { return m.setData(m.index(70, Rank), 0); })
            << QStringList{"moved 70 to 10", "changed 10..10"};
        // The rank written is the one the record has. The row stays, and the views are still told
        // of a change.
        QTest::newRow("the sort column, the row staying")
            << byRank << Operation([](KeyedTableModel& m) { return m.setData(m.index(5, Rank), 0); })
            << QStringList{"changed 5..5"};
        // With rank 3 the record no longer meets "rank < 2". It stays in the table and leaves the
        // model, so views hear of a removal and of no change.
        QTest::newRow("out of the filter")
            << rankBelowTwo << Operation([](KeyedTableModel& m) { return m.setData(m.index(4, Rank), 3); })
            << QStringList{"removed 4..4"};
        QTest::newRow("a record, at the end") << View{} << Operation([](KeyedTableModel& m) {
            return m.insertRecord({{Name, QStringLiteral("Новый")}, {City, QStringLiteral("Город 1")}});
        }) << QStringList{"inserted 80..80"};
        // Ranks 0 and 1 fill rows 0 to 39. The new record has the highest id, so it comes last
        // among its equals, at row 40.
        QTest::newRow("a record, at its place in the order") << byRank << Operation([](KeyedTableModel& m) {
            return m.insertRecord({{Name, "Новый"}, {Rank, 1}});
        }) << QStringList{"inserted 40..40"};
        // Stored, yet shown nowhere: no signal is sent, and the key of the new record has no row
        // in this view.
        QTest::newRow("a record the filter does not admit") << rankBelowTwo << Operation([](KeyedTableModel& m) {
            return m.insertRecord({{Rank, 3}});
        }) << QStringList{};
        QTest::newRow("records of default values")
            << View{} << Operation([](KeyedTableModel& m) { return m.insertRows(m.rowCount(), 2); })
            << QStringList{"inserted 80..81"};
        // The row asked for does not decide the place, the order does: with the default rank the
        // record follows the 20 records of rank 0, at row 20 and not 70.
        QTest::newRow("a record of default values at a row given")
            << byRank << Operation([](KeyedTableModel& m) { return m.insertRows(70, 1); })
            << QStringList{"inserted 20..20"};
        QTest::newRow("records") << View{} << Operation([](KeyedTableModel& m) { return m.removeRows(30, 3); })
                                 << QStringList{"removed 30..32"};
        QTest::newRow("the last record") << byRank << Operation([](KeyedTableModel& m) {
            return m.removeRows(m.rowCount() - 1, 1);
        }) << QStringList{"removed 79..79"};
    }
    // The signals are compared first, then the model's rows against the table read again, then a
    // second model that never saw the change. An error in shifting kept windows would show in the
    // first model alone.
    void shouldStoreEachChangeAtOnceAndTellEveryView()
    {
        QFETCH(View, view);
        QFETCH(Operation, operation);
        QFETCH(QStringList, said);
        QFETCH_GLOBAL(QString, driver);
        const TestDatabase database(driver, 80);
        REQUIRE_DATABASE(database);
        std::unique_ptr<KeyedTableModel> model = openModel(database, 8, 4);
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        view.applyTo(*model);
        // Windows at hand on either side of every change.
        for (int row : jumps(model->rowCount())) {
            modelRow(*model, row);
        }
        ChangeLog log(*model);
        QVERIFY2(operation(*model), qPrintable(model->lastError().text()));
        QCOMPARE(log.said, said);
        const Rows stored = view.stored(database);
        // The order mixes rows of windows kept through the change with rows read after it, so both
        // must agree on where each row now is.
        QString difference = differenceFrom(*model, stored, shuffled(static_cast<int>(stored.size()), 3));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        // Only the rows that insert have such a key. The record must be in the table once, and at
        // the row where the view shows it, or at -1 when the filter keeps it out.
        if (model->lastInsertedKey().isValid()) {
            const auto at = std::find_if(stored.begin(), stored.end(),
                                         [&](const QVariantList& row) { return row[Id] == model->lastInsertedKey(); });
            QCOMPARE(model->rowOf(model->lastInsertedKey()), at == stored.end() ? -1 : int(at - stored.begin()));
            QCOMPARE(database.rows(QStringLiteral("id = ?"), {model->lastInsertedKey()}).size(), 1);
        }
        // A model opened anew agrees: what it shows is what is stored.
        std::unique_ptr<KeyedTableModel> fresh = openModel(database, 8, 4);
        view.applyTo(*fresh);
        difference = differenceFrom(*fresh, stored, forwards(static_cast<int>(stored.size())));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void shouldLeaveModelAndDatabaseAsTheyWereWhenRefused_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("sqliteCode");   // the extended result code
        QTest::addColumn<QString>("postgresCode"); // the SQLSTATE
        // The name belongs to another record already. The two codes are those of a broken unique
        // constraint in SQLite and in PostgreSQL.
        QTest::newRow("a name taken, added") << Operation([](KeyedTableModel& m) {
            return m.insertRecord({{Name, QStringLiteral("Имя 5")}});
        }) << "2067"
                                             << "23505";
        QTest::newRow("a name taken, written")
            << Operation([](KeyedTableModel& m) { return m.setData(m.index(1, Name), QStringLiteral("Имя 5")); })
            << "2067"
            << "23505";
        QTest::newRow("a required field emptied")
            << Operation([](KeyedTableModel& m) { return m.setData(m.index(8, Phone), QVariant()); }) << "1299"
            << "23502";
        // The new name alone would be accepted. It must not be stored, as the cells of a record
        // are written together or not at all.
        QTest::newRow("a required field emptied with another change") << Operation([](KeyedTableModel& m) {
            return m.updateRecord(8, {{Name, "Другое"}, {Phone, QVariant()}});
        }) << "1299"
                                                                      << "23502";
        QTest::newRow("a record still referred to")
            << Operation([](KeyedTableModel& m) { return m.removeRows(4, 1); }) << "787"
            << "23503";
        // Rows 2 to 5, of which row 4 is referred to by an order. Rows 2, 3 and 5 could go by
        // themselves, but all four must stay.
        QTest::newRow("records, one still referred to")
            << Operation([](KeyedTableModel& m) { return m.removeRows(2, 4); }) << "787"
            << "23503";
        // The error has no code from a database. This agrees with flags(), which does not offer
        // the key column for editing.
        QTest::newRow("the key") << Operation([](KeyedTableModel& m) { return m.setData(m.index(3, Id), 9999); }) << ""
                                 << "";
        // The table has five columns, 0 to 4, so column 9 names none.
        QTest::newRow("no such column") << Operation([](KeyedTableModel& m) {
            return m.updateRecord(3, {{9, 1}});
        }) << ""
                                        << "";
    }
    // A refusal must leave four things as they were: the table, the rows shown, the views, which
    // hear nothing, and the connection, which must still store the next change.
    void shouldLeaveModelAndDatabaseAsTheyWereWhenRefused()
    {
        QFETCH(Operation, operation);
        QFETCH(QString, sqliteCode);
        QFETCH(QString, postgresCode);
        QFETCH_GLOBAL(QString, driver);
        const TestDatabase database(driver, 30);
        REQUIRE_DATABASE(database);
        database.exec(QStringLiteral("INSERT INTO orders (contact) VALUES (15)")); // the record at row 4
        std::unique_ptr<KeyedTableModel> model = openModel(database, 4, 3);
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        const Rows before = database.rows();
        // Reads every row beforehand, so windows are at hand that a refused change could have
        // altered.
        QCOMPARE(differenceFrom(*model, before, forwards(30)), QString());
        ChangeLog log(*model);
        QVERIFY(!operation(*model));
        QVERIFY(model->lastError().isValid());
        QCOMPARE(model->lastError().nativeErrorCode(), driver == QStringLiteral("QPSQL") ? postgresCode : sqliteCode);
        QCOMPARE(log.said, QStringList());
        QCOMPARE(database.rows(), before);
        QCOMPARE(differenceFrom(*model, before, shuffled(30, 5)), QString());
        // The connection is left out of any transaction: the next change is stored.
        QVERIFY(model->setData(model->index(0, Name), QStringLiteral("После")));
        // Row 0 by key is the record with id 3, just as row 4 above is the one with id 15.
        QCOMPARE(database.rows(QStringLiteral("id = 3")).at(0).at(Name).toString(), QStringLiteral("После"));
    }

    // Seeded random reads, changes and orders, the model checked against the table after each.
    void shouldFollowTheTableThroughRandomChanges()
    {
        QFETCH_GLOBAL(QString, driver);
        const TestDatabase database(driver, 60);
        REQUIRE_DATABASE(database);
        std::unique_ptr<KeyedTableModel> model = openModel(database, 5, 3);
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        const QList<View> views = {View{}, View{{}, {}, City, Qt::DescendingOrder},
                                   View{{}, {}, Rank, Qt::AscendingOrder},
                                   View{QStringLiteral("rank <> ?"), {3}, Name, Qt::AscendingOrder}};
        // Follows what the model shows at present. It begins as the default View because openModel
        // selects by key with no filter; the two must change together or the comparison is with
        // the wrong rows.
        View view;
        // One fixed seed drives all the steps, so the step number in a failure message leads to
        // the same place in another run. Adding or removing a random draw changes everything after
        // it.
        QRandomGenerator random(20);
        for (int step = 0; step < 300; ++step) {
            const int rows = model->rowCount();
            // An empty model has no row to draw, so row 0 stands in and the cases that need a
            // record check `rows` first.
            const int row = rows > 0 ? random.bounded(rows) : 0;
            const QString context = QStringLiteral("step %1").arg(step);
            switch (random.bounded(7)) {
            case 0:
                view = views[random.bounded(int(views.size()))];
                view.applyTo(*model);
                break;
            case 1:
                if (rows > 0) {
                    // Depending on the view, a new rank changes a cell in place, moves the row, or
                    // with rank 3 takes it out of the last view.
                    QVERIFY2(model->setData(model->index(row, Rank), random.bounded(4)), qPrintable(context));
                }
                break;
            case 2:
                if (rows > 0) {
                    // One city in three is NULL, to move records in and out of the NULL end of the
                    // order.
                    const QVariant city = random.bounded(3) == 0
                                              ? QVariant()
                                              : QVariant(QStringLiteral("Город %1").arg(random.bounded(9)));
                    QVERIFY2(model->updateRecord(row, {{City, city}, {Name, QStringLiteral("Шаг %1").arg(step)}}),
                             qPrintable(context));
                }
                break;
            case 3:
                // The step number keeps the names apart: a name already taken would be refused and
                // end the test.
                QVERIFY2(model->insertRecord({{Name, QStringLiteral("Новый %1").arg(step)}, {Rank, random.bounded(4)}}),
                         qPrintable(context));
                break;
            case 4:
                if (rows > 0) {
                    // One to three rows, cut to those left below `row`: at the last row it is
                    // always one.
                    QVERIFY2(model->removeRows(row, std::min(rows - row, 1 + random.bounded(3))), qPrintable(context));
                }
                break;
            default: // reads far and near
                for (int i = 0; i < 5 && rows > 0; ++i) {
                    // Five rows about a third of the table apart, wrapping at the end. With 60
                    // rows and row 50 the stride is 21, which reads 50, 11, 32, 53 and 14.
                    modelRow(*model, (row + i * (rows / 3 + 1)) % rows);
                }
                break;
            }
            const Rows stored = view.stored(database);
            const QString difference = differenceFrom(*model, stored, shuffled(static_cast<int>(stored.size()), step));
            QVERIFY2(difference.isEmpty(), qPrintable(context + QStringLiteral(": ") + difference));
        }
    }

    void shouldShowTheFirstWindowAtOnceAndTheRestOnceCounted_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("then"); // what comes while the rows are counted
        QTest::addColumn<QStringList>("said");
        // The window is 16 rows, so the reset shows rows 0 to 15 and the count then adds 16 to 199
        // in one insertion.
        QTest::newRow("counted in the background") << 200 << "wait" << QStringList{"reset", "inserted 16..199"};
        QTest::newRow("waited for") << 200 << "fetch" << QStringList{"reset", "inserted 16..199"};
        // The rest of the rows come in before the new record does. Its row, 200, can be told only
        // once the count is known.
        QTest::newRow("a change meanwhile")
            << 200 << "insert" << QStringList{"reset", "inserted 16..199", "inserted 200..200"};
        // Row 150 lies beyond the 16 shown, so the model must let in the counted rows before it
        // can answer with a row that exists.
        QTest::newRow("a key looked up meanwhile") << 200 << "look up" << QStringList{"reset", "inserted 16..199"};
        // Two resets but one insertion: the count begun by the first select must not add its rows
        // to the second.
        QTest::newRow("selected again meanwhile")
            << 200 << "select" << QStringList{"reset", "reset", "inserted 16..199"};
        // The first window already holds all 10 records, so nothing is left to fetch or insert.
        QTest::newRow("no more than a window") << 10 << "wait" << QStringList{"reset"};
    }
    void shouldShowTheFirstWindowAtOnceAndTheRestOnceCounted()
    {
        QFETCH(int, records);
        QFETCH(QString, then);
        QFETCH(QStringList, said);
        QFETCH_GLOBAL(QString, driver);
        const TestDatabase database(driver, records);
        REQUIRE_DATABASE(database);
        std::unique_ptr<KeyedTableModel> model = openModel(database, 16, 3);
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        // openModel has already selected with the rows counted first. The switch comes before the
        // select below, which is the one under test and the first reset in the log.
        model->setCountInBackground(true);
        ChangeLog log(*model);
        QVERIFY(model->select());
        QCOMPARE(model->rowCount(), std::min(records, 16));
        QCOMPARE(model->canFetchMore(QModelIndex()), records > 16);
        QCOMPARE(modelRow(*model, 0), database.rows().at(0));
        // "wait" has no branch of its own: the count then arrives through the event loop that
        // QTRY_VERIFY runs.
        if (then == u"fetch") {
            model->fetchMore(QModelIndex());
        } else if (then == u"insert") {
            QVERIFY(model->insertRecord({{Name, QStringLiteral("Новый")}}));
        } else if (then == u"look up") {
            QCOMPARE(model->rowOf(database.rows().at(150).at(Id)), 150);
        } else if (then == u"select") {
            QVERIFY(model->select());
        }
        QTRY_VERIFY(!model->canFetchMore(QModelIndex()));
        QCoreApplication::processEvents(); // a count handed over late changes nothing
        QCOMPARE(log.said, said);
        const Rows stored = database.rows();
        const QString difference = differenceFrom(*model, stored, backwards(static_cast<int>(stored.size())));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void shouldGoAwayWhileCounting()
    {
        QFETCH_GLOBAL(QString, driver);
        const TestDatabase database(driver, 200);
        REQUIRE_DATABASE(database);
        std::unique_ptr<KeyedTableModel> model = openModel(database, 16, 3);
        model->setCountInBackground(true);
        QVERIFY(model->select());
        // Makes sure the count is still awaited, as otherwise the model would go away with nothing
        // under way.
        QVERIFY(model->canFetchMore(QModelIndex()));
        model.reset();
        QCoreApplication::processEvents(); // the count handed to a model no longer there
        // The database still answers in full after the model has gone in the middle of a count.
        QCOMPARE(database.rows().size(), 200);
    }

    void shouldCountTheTableAnewOnSelect()
    {
        QFETCH_GLOBAL(QString, driver);
        const TestDatabase database(driver, 20);
        REQUIRE_DATABASE(database);
        std::unique_ptr<KeyedTableModel> model = openModel(database, 4, 2);
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        database.exec(QStringLiteral("INSERT INTO contacts (name) VALUES ('Чужой')"));
        QCOMPARE(model->rowCount(), 20); // another writer's change is not seen yet
        QVERIFY(model->select());
        QCOMPARE(differenceFrom(*model, database.rows(), forwards(21)), QString());
        // A change of the model's own while another writer changed the table starts it over.
        database.exec(QStringLiteral("DELETE FROM contacts WHERE id < 10"));
        ChangeLog log(*model);
        // The delete takes ids 3, 6 and 9, leaving 18 of 21 records, and this insert makes 19. The
        // row of the new record cannot be told against the old count, so views get a reset in
        // place of an insertion.
        QVERIFY(model->insertRecord({{Name, QStringLiteral("Свой")}}));
        QCOMPARE(log.said, QStringList{"reset"});
        QCOMPARE(differenceFrom(*model, database.rows(), backwards(19)), QString());
    }

    void shouldNameColumnsByTheTableUnlessGiven()
    {
        QFETCH_GLOBAL(QString, driver);
        const TestDatabase database(driver, 3);
        REQUIRE_DATABASE(database);
        std::unique_ptr<KeyedTableModel> model = openModel(database, 4, 2);
        QCOMPARE(model->columnCount(), 5);
        QCOMPARE(model->headerData(City, Qt::Horizontal).toString(), QStringLiteral("city"));
        QSignalSpy changed(model.get(), &QAbstractItemModel::headerDataChanged);
        QVERIFY(model->setHeaderData(City, Qt::Horizontal, QStringLiteral("Город")));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(model->headerData(City, Qt::Horizontal).toString(), QStringLiteral("Город"));
        QCOMPARE(model->headerData(Name, Qt::Horizontal).toString(), QStringLiteral("name"));
        // Row headers count from 1, so row 2 is headed 3.
        QCOMPARE(model->headerData(2, Qt::Vertical).toInt(), 3);
        QVERIFY(!(model->flags(model->index(0, Id)) & Qt::ItemIsEditable));
        QVERIFY(model->flags(model->index(0, Phone)) & Qt::ItemIsEditable);
        QVERIFY(!model->canFetchMore(QModelIndex()));
        // The type comes from the column and not from a value, since a city may be NULL.
        QCOMPARE(model->record().field(City).metaType(), QMetaType::fromType<QString>());
    }

    void shouldRefuseATableItCannotKey_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        QTest::newRow("no such table") << "nowhere"
                                       << "";
        QTest::newRow("no such column") << "contacts"
                                        << "nothing";
        QTest::newRow("no primary key of one column") << "pairs"
                                                      << "";
    }
    // A refused table leaves a model with no columns, no rows and a select that fails, and the
    // same model must then accept a table it can key.
    void shouldRefuseATableItCannotKey()
    {
        QFETCH(QString, table);
        QFETCH(QString, key);
        QFETCH_GLOBAL(QString, driver);
        const TestDatabase database(driver, 3);
        REQUIRE_DATABASE(database);
        // A key of two columns gives no single column to continue from, so this table is refused
        // when no key is named.
        database.exec(QStringLiteral("CREATE TABLE pairs (a INTEGER, b INTEGER, PRIMARY KEY (a, b))"));
        KeyedTableModel model(nullptr, database.db());
        QVERIFY(!model.setTable(table, key));
        QVERIFY(model.lastError().isValid());
        QCOMPARE(model.columnCount(), 0);
        QVERIFY(!model.select());
        QCOMPARE(model.rowCount(), 0);
        // A key named by the caller serves where the table declares none.
        QVERIFY(model.setTable(QStringLiteral("orders"), QStringLiteral("number")));
        QVERIFY(model.select());
        QCOMPARE(model.keyColumn(), 0);
    }
};

// Makes the application object whose event loop delivers the background counts.
QTEST_MAIN(KeyedTableModelTest)
#include "KeyedTableModelTest.moc"
