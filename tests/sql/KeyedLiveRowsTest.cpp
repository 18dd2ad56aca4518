// The large-table model under a live navigator while another desk inserts, deletes and moves
// records on its own connection: on PostgreSQL, whose notification names the record, the views
// hear rows inserted, removed or moved rather than a reset, the windows before the change are
// kept as read and those after it placed anew, the map of places stays true, every cell shows
// the table's value and the cursor stays on its record; on SQLite, which tells only that
// something changed, the model is read anew, with the same values and the cursor on its record.
#include "ItemsTable.h"
#include "sql/ChangeTrigger.h"
#include "sql/KeyedTableAdapter.h"
#include "sql/KeyedTableModel.h"
#include "sql/KeyedTableModel_p.h"
#include "support/DriverRows.h"
#include "support/TwoDesks.h"
#include "ui/ModelNavigator.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <random>

using namespace kardovia;
using namespace kardovia::test;

namespace {

constexpr int kRecords = 600;
constexpr int kStep = 8;

// A window as the model holds it: its rows and the cells it read.
struct HeldWindow {
    int first = 0;
    int rows = 0;
    const QVariant* cells = nullptr;
};

// A desk over `items` (ids 10, 20, ...; ranks with repeats; a note): the model with small
// windows and a map of every 8th row, under the tester, a navigator following it live and a
// grid on one selection.
class LiveDesk {
  public:
    LiveDesk(const TwoDesks& desks, int sortColumn, const QString& filter = {}, int step = kStep,
             Qt::SortOrder order = Qt::AscendingOrder)
    {
        model = openItemsModel(desks.db(), {16, 32, step, false}, sortColumn, order, filter);
        tester = std::make_unique<QAbstractItemModelTester>(model.get(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        adapter = std::make_unique<KeyedTableAdapter>(model.get());
        auto* layout = new QVBoxLayout(&window);
        navigator = new ModelNavigator(&window);
        grid = new QTableView(&window);
        layout->addWidget(navigator);
        layout->addWidget(grid);
        grid->setModel(model.get());
        navigator->setAdapter(adapter.get());
        navigator->setSelectionModel(grid->selectionModel());
        navigator->setMessageBoxFunction([this](QWidget*, const QString& text, MessageStyle, const QString&) {
            messages << text;
            return MessageResult::Ok;
        });
        window.show();
        if (!navigator->setLiveChanges(true)) {
            qFatal("live changes are off");
        }
        inside()->finishPositionMap();
    }

    [[nodiscard]] KeyedTableModelPrivate* inside() const { return KeyedTableModelPrivate::of(*model); }
    [[nodiscard]] std::vector<HeldWindow> windows() const
    {
        std::vector<HeldWindow> held;
        for (const Window& window : inside()->windows.windows()) {
            held.push_back({window.first, window.rows, window.cells.data()});
        }
        return held;
    }
    [[nodiscard]] QString currentKey() const { return model->keyOf(navigator->currentRow()).toString(); }

    std::unique_ptr<KeyedTableModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::unique_ptr<KeyedTableAdapter> adapter;
    QWidget window;
    ModelNavigator* navigator = nullptr;
    QTableView* grid = nullptr;
    QStringList messages;
};

void makeItems(const TwoDesks& desks)
{
    desks.exec(QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, rank INTEGER, note TEXT)"));
    QSqlDatabase db = desks.db();
    db.transaction();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO items VALUES (?, ?, ?)"));
    for (int i = 1; i <= kRecords; ++i) {
        insert.bindValue(0, i * 10);
        insert.bindValue(1, i % 9 == 0 ? QVariant() : QVariant(i % 13));
        insert.bindValue(2, QStringLiteral("n%1").arg(i));
        if (!insert.exec()) {
            qFatal("cannot fill items: %s", qPrintable(insert.lastError().text()));
        }
    }
    db.commit();
    QSqlError error;
    if (!installChangeTrigger(desks.db(), QStringLiteral("items"), &error)) {
        qFatal("cannot install the trigger: %s", qPrintable(error.text()));
    }
}

// The order of the model's rows by the key, or by the rank (NULLs first on SQLite, last on
// PostgreSQL) and then the key.
QString orderOf(const TwoDesks& desks, int sortColumn, Qt::SortOrder order = Qt::AscendingOrder)
{
    if (sortColumn < 0) {
        return order == Qt::AscendingOrder ? QStringLiteral("id") : QStringLiteral("id DESC");
    }
    return desks.postgres() ? QStringLiteral("rank NULLS LAST, id") : QStringLiteral("rank NULLS FIRST, id");
}

// Every cell of every row against the table, and every place of the map against its row.
void checkEverything(const LiveDesk& desk, const QList<QStringList>& rows)
{
    QCOMPARE(desk.model->rowCount(), rows.size());
    for (int row = 0; row < rows.size(); ++row) {
        QCOMPARE(shown(*desk.model, row), rows[row]);
    }
    const PositionMap& places = desk.inside()->positions;
    desk.inside()->finishPositionMap();
    QCOMPARE(places.complete(), places.worthFor(desk.model->rowCount()));
    for (int entry = 0; entry < static_cast<int>(places.size()); ++entry) {
        const int row = places.rowOf(entry);
        QVERIFY(row >= 0 && row < rows.size());
        QCOMPARE(places.positionOf(entry).key.toString(), rows[row][0]);
    }
}

} // namespace

class KeyedLiveRowsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase_data() { addDriverRows(); }

    // One record inserted or deleted elsewhere, before the navigator's record, at it or after
    // it, in the order of the key and of a column.
    void insertOrDeleteElsewhere_data()
    {
        QTest::addColumn<int>("sortColumn");
        QTest::addColumn<Qt::SortOrder>("order");
        QTest::addColumn<bool>("insert");
        QTest::addColumn<int>("at"); // the row changed, counted from the cursor's
        const std::pair<int, Qt::SortOrder> orders[] = {
            {-1, Qt::AscendingOrder}, {-1, Qt::DescendingOrder}, {1, Qt::AscendingOrder}};
        for (const auto& [sortColumn, order] : orders) {
            for (const bool insert : {true, false}) {
                for (const int at : {-200, 0, 150}) {
                    QTest::addRow("%s %s %s",
                                  sortColumn >= 0               ? "by rank"
                                  : order == Qt::AscendingOrder ? "by key"
                                                                : "by key descending",
                                  insert ? "insert" : "delete",
                                  at < 0   ? "before"
                                  : at > 0 ? "after"
                                           : "at the cursor")
                        << sortColumn << order << insert << at;
                }
            }
        }
    }
    void insertOrDeleteElsewhere()
    {
        QFETCH_GLOBAL(QString, driver);
        QFETCH(int, sortColumn);
        QFETCH(Qt::SortOrder, order);
        QFETCH(bool, insert);
        QFETCH(int, at);
        const TwoDesks desks(driver);
        KARDOVIA_QTEST_REQUIRE_DESKS(desks);
        makeItems(desks);
        const QString orderBy = orderOf(desks, sortColumn, order);
        QList<QStringList> rows = reference(desks.other(), orderBy);
        LiveDesk desk(desks, sortColumn, {}, kStep, order);
        const int cursor = 300;
        desk.navigator->setCurrentRow(cursor);
        const QString stoodOn = rows[cursor][0];
        QCOMPARE(desk.currentKey(), stoodOn);
        // Windows read at the start, before the cursor, at it and near the end.
        for (const int row : {0, 40, 80, 120, 200, cursor - 1, cursor + 1, 480, 560}) {
            QCOMPARE(shown(*desk.model, row), rows[row]);
        }
        const int changed = cursor + at;
        // In an order by a column, only a window tells where a deleted record stood.
        if (sortColumn >= 0) {
            QCOMPARE(shown(*desk.model, changed), rows[changed]);
        }
        const std::vector<HeldWindow> before = desk.windows();

        const QStringList target = rows[changed];
        QSignalSpy resets(desk.model.get(), &QAbstractItemModel::modelReset);
        QSignalSpy inserted(desk.model.get(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(desk.model.get(), &QAbstractItemModel::rowsRemoved);
        const QString newKey = QString::number(target[0].toInt() + (order == Qt::AscendingOrder ? -5 : 5));
        if (insert) { // just before the record at `changed`, in either order
            desks.exec(QStringLiteral("INSERT INTO items VALUES (%1, %2, 'theirs')")
                           .arg(newKey, target[1].isEmpty() ? QStringLiteral("NULL") : target[1]),
                       desks.other());
        } else {
            desks.exec(QStringLiteral("DELETE FROM items WHERE id = %1").arg(target[0]), desks.other());
        }
        QTRY_VERIFY(resets.size() + inserted.size() + removed.size() > 0);
        QCOMPARE(desk.model->rowCount(), kRecords + (insert ? 1 : -1));
        const QString label = desk.navigator->findChild<QLabel*>(QStringLiteral("lblNum"))->text();
        QVERIFY2(label.endsWith(QStringLiteral(" из %1").arg(kRecords + (insert ? 1 : -1))), qPrintable(label));

        if (desks.postgres()) {
            QCOMPARE(resets.size(), 0);
            QCOMPARE((insert ? inserted : removed).size(), 1);
            QCOMPARE((insert ? removed : inserted).size(), 0);
            QCOMPARE((insert ? inserted : removed).front().at(1).toInt(), changed);
            // The windows before the row changed are those read before, untouched; those from it
            // on are read anew (checked cell by cell below).
            const std::vector<HeldWindow> after = desk.windows();
            for (const HeldWindow& window : before) {
                const auto kept = std::find_if(after.begin(), after.end(),
                                               [&](const HeldWindow& w) { return w.cells == window.cells; });
                if (window.first + window.rows <= changed) {
                    QVERIFY2(kept != after.end() && kept->first == window.first && kept->rows == window.rows,
                             qPrintable(QStringLiteral("window at %1 before the change").arg(window.first)));
                }
            }
            // Rows before the change read no window anew.
            const std::size_t windowsNow = after.size();
            for (int row = 0; row < changed - 1; row += 40) {
                if (std::any_of(before.begin(), before.end(),
                                [row](const HeldWindow& w) { return w.first <= row && row < w.first + w.rows; })) {
                    (void)shown(*desk.model, row);
                }
            }
            QCOMPARE(desk.windows().size(), windowsNow);
        } else {
            // SQLite tells only that the file changed: the model is read anew.
            QCOMPARE(resets.size(), 1);
        }

        rows = reference(desks.other(), orderBy);
        // The cursor stays on its record; its record deleted, on the one after it, told once.
        if (!insert && at == 0) {
            QCOMPARE(desk.currentKey(), rows[cursor][0]);
            QCOMPARE(desk.navigator->currentRow(), cursor);
            QCOMPARE(desk.messages,
                     QStringList{QStringLiteral("Текущая запись удалена другим пользователем. Показана соседняя.")});
        } else {
            QCOMPARE(desk.currentKey(), stoodOn);
            QCOMPARE(desk.navigator->currentRow(), at > 0 ? cursor : cursor + (insert ? 1 : -1));
            QVERIFY(desk.messages.isEmpty());
        }
        QCOMPARE(desk.grid->selectionModel()->currentIndex().row(), desk.navigator->currentRow());
        // Random jumps land exactly, then every cell and place.
        std::mt19937 random(7);
        for (int i = 0; i < 40; ++i) {
            const int row = std::uniform_int_distribution<int>(0, desk.model->rowCount() - 1)(random);
            QCOMPARE(shown(*desk.model, row), rows[row]);
        }
        checkEverything(desk, rows);
    }

    // An update elsewhere that moves a record in the order: the record a window holds moves
    // with the cursor on it; one out of sight reads the model anew; never a stale order.
    void updateMovesARecordElsewhere_data()
    {
        QTest::addColumn<bool>("current");
        QTest::newRow("the navigator's record") << true;
        QTest::newRow("a record out of sight") << false;
    }
    void updateMovesARecordElsewhere()
    {
        QFETCH_GLOBAL(QString, driver);
        QFETCH(bool, current);
        const TwoDesks desks(driver);
        KARDOVIA_QTEST_REQUIRE_DESKS(desks);
        makeItems(desks);
        const QString orderBy = orderOf(desks, 1);
        QList<QStringList> rows = reference(desks.other(), orderBy);
        LiveDesk desk(desks, 1);
        desk.navigator->setCurrentRow(100);
        QCOMPARE(shown(*desk.model, 100), rows[100]); // as a card on the record shows it
        const QString stoodOn = rows[100][0];
        const QString moving = current ? stoodOn : rows[450][0];
        QSignalSpy resets(desk.model.get(), &QAbstractItemModel::modelReset);
        QSignalSpy moves(desk.model.get(), &QAbstractItemModel::rowsMoved);
        desks.exec(QStringLiteral("UPDATE items SET rank = 11, note = 'moved' WHERE id = %1").arg(moving),
                   desks.other());
        QTRY_VERIFY(resets.size() + moves.size() > 0);
        QCOMPARE(resets.size() + moves.size(), 1);
        QCOMPARE(resets.size(), desks.postgres() && current ? 0 : 1);
        rows = reference(desks.other(), orderBy);
        QCOMPARE(desk.currentKey(), stoodOn);
        if (current) {
            QCOMPARE(shown(*desk.model, desk.navigator->currentRow()).at(2), QStringLiteral("moved"));
        }
        QVERIFY(desk.messages.isEmpty());
        checkEverything(desk, rows);
    }

    // With a filter: a record a window holds that leaves it elsewhere is a row removed, one out
    // of sight that enters it a row inserted, counted by the rows the filter admits.
    void recordLeavesOrEntersTheFilterElsewhere_data()
    {
        QTest::addColumn<bool>("leaves");
        QTest::newRow("leaves") << true;
        QTest::newRow("enters") << false;
    }
    void recordLeavesOrEntersTheFilterElsewhere()
    {
        QFETCH_GLOBAL(QString, driver);
        QFETCH(bool, leaves);
        const TwoDesks desks(driver);
        KARDOVIA_QTEST_REQUIRE_DESKS(desks);
        makeItems(desks);
        const QString filter = QStringLiteral("note <> 'hidden'");
        desks.exec(QStringLiteral("UPDATE items SET note = 'hidden' WHERE id IN (2000, 4000)"));
        QList<QStringList> rows = reference(desks.other(), QStringLiteral("id"), filter);
        LiveDesk desk(desks, -1, filter);
        desk.navigator->setCurrentRow(250);
        const QString stoodOn = desk.currentKey();
        (void)shown(*desk.model, 150); // a window over the record that leaves
        QSignalSpy resets(desk.model.get(), &QAbstractItemModel::modelReset);
        QSignalSpy inserted(desk.model.get(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(desk.model.get(), &QAbstractItemModel::rowsRemoved);
        if (leaves) {
            desks.exec(QStringLiteral("UPDATE items SET note = 'hidden' WHERE id = %1").arg(rows[150][0]),
                       desks.other());
        } else {
            desks.exec(QStringLiteral("UPDATE items SET note = 'shown' WHERE id = 2000"), desks.other());
        }
        QTRY_VERIFY(resets.size() + inserted.size() + removed.size() > 0);
        const QList<QStringList> now = reference(desks.other(), QStringLiteral("id"), filter);
        QCOMPARE(desk.model->rowCount(), now.size());
        if (desks.postgres()) {
            QCOMPARE(resets.size(), 0);
            QCOMPARE((leaves ? removed : inserted).size(), 1);
            const int row = leaves ? 150
                                   : static_cast<int>(std::find_if(now.begin(), now.end(),
                                                                   [](const QStringList& r) {
                                                                       return r[0] == QStringLiteral("2000");
                                                                   }) -
                                                      now.begin());
            QCOMPARE((leaves ? removed : inserted).front().at(1).toInt(), row);
        } else {
            QCOMPARE(resets.size(), 1);
        }
        QCOMPARE(desk.currentKey(), stoodOn);
        checkEverything(desk, now);
    }

    // Several records inserted together elsewhere, next to each other: rows inserted; apart:
    // the model read anew; an update in place of a record shown: its row changed alone. The
    // navigator's record is in no window when the first change is heard, and read before the
    // change is shown: with no map of places, counted from the table's start.
    void severalChangesElsewhere_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("mapped") << kStep;
        QTest::newRow("no map") << kRecords;
    }
    void severalChangesElsewhere()
    {
        QFETCH_GLOBAL(QString, driver);
        QFETCH(int, step);
        const TwoDesks desks(driver);
        KARDOVIA_QTEST_REQUIRE_DESKS(desks);
        makeItems(desks);
        LiveDesk desk(desks, -1, {}, step);
        desk.navigator->setCurrentRow(300);
        const QString stoodOn = desk.currentKey();
        QSignalSpy resets(desk.model.get(), &QAbstractItemModel::modelReset);
        QSignalSpy inserted(desk.model.get(), &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(desk.model.get(), &QAbstractItemModel::dataChanged);

        desks.exec(QStringLiteral("INSERT INTO items VALUES (1001, 1, 'a'), (1002, 2, 'b'), (1003, 3, 'c')"),
                   desks.other());
        // A view that paints rows past the change before it is heard of: counted from the rows
        // before it, the window holds the table's rows as they are now.
        (void)shown(*desk.model, 130);
        QTRY_VERIFY(resets.size() + inserted.size() > 0);
        QCOMPARE(resets.size(), desks.postgres() ? 0 : 1);
        if (desks.postgres()) {
            QCOMPARE(inserted.size(), 1);
            QCOMPARE(inserted.front().at(1).toInt(), 100);
            QCOMPARE(inserted.front().at(2).toInt(), 102);
        }
        QCOMPARE(desk.currentKey(), stoodOn);
        checkEverything(desk, reference(desks.other(), QStringLiteral("id")));

        resets.clear();
        inserted.clear();
        desks.exec(QStringLiteral("INSERT INTO items VALUES (15, 1, 'early'), (5005, 2, 'late')"), desks.other());
        QTRY_VERIFY(resets.size() + inserted.size() > 0);
        QCOMPARE(resets.size(), 1);
        QCOMPARE(inserted.size(), 0);
        QCOMPARE(desk.currentKey(), stoodOn);
        checkEverything(desk, reference(desks.other(), QStringLiteral("id")));

        resets.clear();
        changed.clear();
        const int row = desk.navigator->currentRow();
        desks.exec(QStringLiteral("UPDATE items SET note = 'theirs' WHERE id = %1").arg(stoodOn), desks.other());
        QTRY_COMPARE(shown(*desk.model, row).at(2), QStringLiteral("theirs"));
        QCOMPARE(resets.size(), desks.postgres() ? 0 : 1);
        if (desks.postgres()) {
            QCOMPARE(changed.size(), 1);
            QCOMPARE(changed.front().at(0).toModelIndex().row(), row);
        }
        checkEverything(desk, reference(desks.other(), QStringLiteral("id")));
    }
};

QTEST_MAIN(KeyedLiveRowsTest)
#include "KeyedLiveRowsTest.moc"
