// The model cursor, the proxy mapper and the selection binding under a QCoreApplication: the
// test links Qt Core and the models layer, and nothing of Qt Gui or Qt Widgets.
#include "models/ModelCursor.h"
#include "models/ProxyMapper.h"
#include "models/RowFetch.h"
#include "models/SelectionBinding.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QIdentityProxyModel>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace kardovia;

namespace {

// Records of a key and a name in two columns, read in pages of `page` rows as a database model
// reads them (all at once for a page of 0).
class PeopleModel : public QAbstractTableModel {
  public:
    struct Person {
        int key;
        QString name;
    };

    explicit PeopleModel(QList<Person> people, int page = 0) : people_(std::move(people)), page_(page)
    {
        fetched_ = page_ == 0 ? people_.size() : std::min<qsizetype>(page_, people_.size());
    }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(fetched_);
    }
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) {
            return {};
        }
        const Person& person = people_[index.row()];
        return index.column() == 0 ? QVariant(person.key) : QVariant(person.name);
    }
    [[nodiscard]] bool canFetchMore(const QModelIndex& parent) const override
    {
        return !parent.isValid() && fetched_ < people_.size();
    }
    void fetchMore(const QModelIndex& parent) override
    {
        if (!canFetchMore(parent)) {
            return;
        }
        const qsizetype more = std::min<qsizetype>(page_, people_.size() - fetched_);
        beginInsertRows({}, int(fetched_), int(fetched_ + more - 1));
        fetched_ += more;
        ++fetches;
        endInsertRows();
    }
    bool removeRows(int row, int count, const QModelIndex& parent) override
    {
        if (parent.isValid() || row < 0 || count < 1 || row + count > fetched_) {
            return false;
        }
        beginRemoveRows({}, row, row + count - 1);
        people_.remove(row, count);
        fetched_ -= count;
        endRemoveRows();
        return true;
    }
    void insertPerson(int row, Person person)
    {
        beginInsertRows({}, row, row);
        people_.insert(row, std::move(person));
        ++fetched_;
        endInsertRows();
    }
    // Reads the records anew in another order, as a database model's select() does.
    void reset(QList<Person> people)
    {
        beginResetModel();
        people_ = std::move(people);
        fetched_ = page_ == 0 ? people_.size() : std::min<qsizetype>(page_, people_.size());
        endResetModel();
    }
    [[nodiscard]] QString nameAt(int row) const { return people_.value(row).name; }

    int fetches = 0;

  private:
    QList<Person> people_;
    qsizetype fetched_ = 0;
    int page_ = 0;
};

QList<PeopleModel::Person> numbered(int count)
{
    QList<PeopleModel::Person> people;
    for (int key = 1; key <= count; ++key) {
        people.append({key, QStringLiteral("p%1").arg(key)});
    }
    return people;
}

// The rules of a model whose records have keys in column 0, and a refusal to leave, when asked.
class KeyedAdapter : public ModelAdapter {
  public:
    using ModelAdapter::ModelAdapter;

    [[nodiscard]] QVariant keyOf(int row) const override { return model()->index(row, 0).data(); }
    [[nodiscard]] int rowOf(const QVariant& key) override
    {
        for (int row = 0;; ++row) {
            fetchThrough(*model(), row);
            if (row >= model()->rowCount()) {
                return -1;
            }
            if (model()->index(row, 0).data() == key) {
                return row;
            }
        }
    }
    bool leaveRow(int row, ModelFailure& failure) override
    {
        if (refuseLeaving) {
            failure.kind = ModelFailure::Kind::Constraint;
            return false;
        }
        left.append(row);
        return true;
    }

    bool refuseLeaving = false;
    QList<int> left;
};

// A view of the records without their key column, as forms often show them.
class WithoutKeyColumn : public QSortFilterProxyModel {
  protected:
    [[nodiscard]] bool filterAcceptsColumn(int column, const QModelIndex& /*parent*/) const override
    {
        return column != 0;
    }
};

// The name on the cursor's record, read in the cursor's model.
QString nameOf(const ModelCursor& cursor)
{
    const int column = cursor.model()->columnCount() - 1;
    return cursor.model()->index(cursor.currentRow(), column, cursor.rootIndex()).data().toString();
}

} // namespace

class ModelCursorTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void shouldMoveWithinTheRowsFetchingAsFarAsAMoveNeeds()
    {
        PeopleModel people(numbered(1000), 100);
        KeyedAdapter adapter(&people);
        ModelCursor cursor;
        QSignalSpy rows(&cursor, &ModelCursor::currentRowChanged);
        cursor.setAdapter(&adapter);
        QCOMPARE(cursor.currentRow(), 0);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(people.rowCount(), 100);

        const struct {
            const char* move;
            std::function<void()> make;
            int row;
            int fetched; // rows there are afterwards
        } steps[] = {
            {"previous at the first", [&] { cursor.movePrevious(); }, 0, 100},
            {"next", [&] { cursor.moveNext(); }, 1, 100},
            {"to row 250", [&] { cursor.moveToRow(250); }, 250, 300},
            {"back by 1000", [&] { cursor.moveBy(-1000); }, 0, 300},
            {"by 99", [&] { cursor.moveBy(99); }, 99, 300},
            {"to a negative row", [&] { cursor.moveToRow(-5); }, 0, 300},
            {"to the end", [&] { cursor.moveToEnd(); }, 999, 1000},
            {"next at the last", [&] { cursor.moveNext(); }, 999, 1000},
            {"past the last", [&] { cursor.moveToRow(5000); }, 999, 1000},
            {"first", [&] { cursor.moveFirst(); }, 0, 1000},
        };
        for (const auto& step : steps) {
            step.make();
            QVERIFY2(cursor.currentRow() == step.row, step.move);
            QVERIFY2(people.rowCount() == step.fetched, step.move);
        }
        // Each move off a record asked the adapter to leave it; moves that stayed asked nothing.
        QCOMPARE(adapter.left, (QList<int>{0, 1, 250, 0, 99, 0, 999}));
    }

    void shouldStayWhenTheRecordMayNotBeLeft()
    {
        PeopleModel people(numbered(5));
        KeyedAdapter adapter(&people);
        ModelCursor cursor;
        cursor.setAdapter(&adapter);
        cursor.moveToRow(2);
        adapter.refuseLeaving = true;
        QSignalSpy failed(&cursor, &ModelCursor::failed);
        cursor.moveNext();
        QCOMPARE(cursor.currentRow(), 2);
        QCOMPARE(failed.size(), 1);
        const auto failure = failed[0][0].value<ModelFailure>();
        QCOMPARE(failure.operation, ModelFailure::Operation::Move);
        QCOMPARE(failure.kind, ModelFailure::Kind::Constraint);
        QCOMPARE(failure.row, 2);

        // A performer of the face's own deals with the failure instead.
        QList<ModelFailure::Operation> performed;
        cursor.setPerformer([&](ModelFailure::Operation operation, const ModelCursor::Attempt& attempt) {
            performed.append(operation);
            ModelFailure ignored;
            int row = -1;
            return attempt(ignored, row);
        });
        cursor.moveFirst();
        QCOMPARE(cursor.currentRow(), 2);
        QCOMPARE(performed, QList<ModelFailure::Operation>{ModelFailure::Operation::Move});
        QCOMPARE(failed.size(), 1);
    }

    void shouldStayWhereItWasWhenTheFetchIsStopped()
    {
        PeopleModel people(numbered(1000), 10);
        ModelAdapter adapter(&people);
        ModelCursor cursor;
        int watches = 0;
        int seen = 0;
        cursor.setFetchWatcher([&] {
            ++watches;
            return [&seen](int rows) {
                seen = rows;
                return rows < 50; // stops once 50 rows are there
            };
        });
        cursor.setAdapter(&adapter);
        cursor.moveToRow(5);
        QSignalSpy cancelled(&cursor, &ModelCursor::fetchCancelled);
        QSignalSpy rows(&cursor, &ModelCursor::currentRowChanged);
        cursor.moveToEnd();
        QCOMPARE(cursor.currentRow(), 5);
        QCOMPARE(rows.size(), 0);
        QCOMPARE(seen, 50);
        QCOMPARE(people.rowCount(), 50);
        QCOMPARE(cancelled.size(), 1);
        const auto failure = cancelled[0][0].value<ModelFailure>();
        QCOMPARE(failure.operation, ModelFailure::Operation::Fetch);
        QCOMPARE(failure.kind, ModelFailure::Kind::Cancelled);
        QCOMPARE(failure.row, 5);
        QVERIFY(!cursor.isFetching());
        // A move within the rows there are needs no fetch, and no watch.
        const int before = watches;
        cursor.moveToRow(20);
        QCOMPARE(cursor.currentRow(), 20);
        QCOMPARE(watches, before + 1); // made for the move, called by no fetch
        QCOMPARE(people.rowCount(), 50);
    }

    // Rows come and go before the cursor and at it.
    void shouldKeepItsRecordAsRowsComeAndGo_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("name"); // the record the cursor then stands on
        QTest::addColumn<int>("row");
        QTest::newRow("before it") << 0 << 2 << "p4" << 1;
        QTest::newRow("after it") << 4 << 2 << "p4" << 3;
        QTest::newRow("at it") << 3 << 1 << "p5" << 3;
        QTest::newRow("a range over it") << 2 << 3 << "p6" << 2;
        QTest::newRow("to the end from it") << 3 << 3 << "p3" << 2;
        QTest::newRow("all") << 0 << 6 << "" << -1;
    }

    void shouldKeepItsRecordAsRowsComeAndGo()
    {
        QFETCH(int, first);
        QFETCH(int, count);
        QFETCH(QString, name);
        QFETCH(int, row);
        PeopleModel people(numbered(6));
        ModelAdapter adapter(&people);
        ModelCursor cursor;
        cursor.setAdapter(&adapter);
        cursor.moveToRow(3); // p4
        QSignalSpy settled(&cursor, &ModelCursor::cursorSettled);
        QVERIFY(people.removeRows(first, count, {}));
        QCOMPARE(cursor.currentRow(), row);
        QCOMPARE(row >= 0 ? people.nameAt(row) : QString(), name);
        QCOMPARE(settled.size(), 1);
        QVERIFY(!cursor.announcingChange());

        people.insertPerson(0, {100, QStringLiteral("new")});
        QCOMPARE(cursor.currentRow(), row >= 0 ? row + 1 : 0);
    }

    // After a reset the cursor returns to its record by its key, or to its row number.
    void shouldFindItsRecordAgainAfterAReset()
    {
        PeopleModel people(numbered(300), 100);
        KeyedAdapter keyed(&people);
        ModelCursor cursor;
        cursor.setAdapter(&keyed);
        cursor.moveToRow(150); // p151
        QList<PeopleModel::Person> reversed = numbered(300);
        std::reverse(reversed.begin(), reversed.end());
        QSignalSpy rows(&cursor, &ModelCursor::currentRowChanged);
        people.reset(reversed);
        QCOMPARE(people.nameAt(cursor.currentRow()), QStringLiteral("p151"));
        QCOMPARE(cursor.currentRow(), 149);
        QCOMPARE(rows.size(), 1); // told, as a reset makes a mapper forget its row

        // The record gone: its row number, fetched as far as it, clamped to the rows there are.
        people.reset(numbered(120));
        QCOMPARE(cursor.currentRow(), 119);

        // Without keys: the row number.
        ModelAdapter plain(&people);
        cursor.setAdapter(&plain);
        cursor.moveToRow(40);
        rows.clear();
        people.reset(reversed);
        QCOMPARE(cursor.currentRow(), 40);
        QCOMPARE(rows.size(), 1);
        people.reset({});
        QCOMPARE(cursor.currentRow(), -1);
    }

    void shouldLetGoOfAModelDestroyed()
    {
        auto people = std::make_unique<PeopleModel>(numbered(3));
        ModelAdapter adapter(people.get());
        ModelCursor cursor;
        cursor.setAdapter(&adapter);
        cursor.moveToRow(2);
        QSignalSpy changed(&cursor, &ModelCursor::modelChanged);
        people.reset();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(cursor.model(), nullptr);
        QCOMPARE(cursor.currentRow(), -1);
        cursor.moveNext(); // nothing to move over
        QCOMPARE(cursor.currentRow(), -1);
    }

    // A cursor over a view that leaves out the key column, the view sorted by name descending.
    void shouldFollowItsRecordThroughAProxyWithoutTheKeyColumn()
    {
        PeopleModel people(numbered(5));
        WithoutKeyColumn view;
        view.setSourceModel(&people);
        view.sort(0, Qt::DescendingOrder);
        QAbstractItemModelTester tester(&view, QAbstractItemModelTester::FailureReportingMode::Fatal);
        ModelAdapter adapter(&view);
        ModelCursor cursor;
        cursor.setAdapter(&adapter);
        QCOMPARE(nameOf(cursor), QStringLiteral("p5"));
        cursor.moveToRow(2);
        QCOMPARE(nameOf(cursor), QStringLiteral("p3"));
        QVERIFY(people.removeRows(0, 1, {})); // p1, the last row of the view
        QCOMPARE(nameOf(cursor), QStringLiteral("p3"));
        QVERIFY(people.removeRows(1, 1, {})); // p3 itself: p2 takes its row
        QCOMPARE(cursor.currentRow(), 2);
        QCOMPARE(nameOf(cursor), QStringLiteral("p2"));
        people.insertPerson(0, {9, QStringLiteral("p9")}); // sorts first
        QCOMPARE(cursor.currentRow(), 3);
        QCOMPARE(nameOf(cursor), QStringLiteral("p2"));
    }
};

// The one mapper: rows both ways through chains of proxies, and a hidden column on the way.
class ProxyMapperTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void shouldMapRowsBothWaysThroughChains()
    {
        PeopleModel people(numbered(4));
        WithoutKeyColumn withoutKey;
        withoutKey.setSourceModel(&people);
        withoutKey.sort(0, Qt::DescendingOrder); // p4, p3, p2, p1
        QSortFilterProxyModel filtered;
        filtered.setSourceModel(&people);
        filtered.setFilterKeyColumn(1);
        filtered.setFilterRegularExpression(QStringLiteral("^p[13]$"));
        QIdentityProxyModel overFiltered;
        overFiltered.setSourceModel(&filtered);

        // Down: the source's own cell, the key's column among them.
        const ProxyMapper down(&withoutKey, &people);
        QVERIFY(down.isValid());
        QCOMPARE(down.commonSource(), &people);
        QCOMPARE(down.mapFirstToSecond(withoutKey.index(0, 0)), people.index(3, 1));
        // Up through the hidden key column: the row, in the first column shown.
        QCOMPARE(down.mapSecondToFirst(people.index(1, 0)), withoutKey.index(2, 0));
        QCOMPARE(down.mapSecondToFirst(people.index(1, 1)), withoutKey.index(2, 0));

        // Across: down one chain to the source, up the other.
        const ProxyMapper across(&withoutKey, &overFiltered);
        QCOMPARE(across.commonSource(), &people);
        QCOMPARE(across.mapFirstToSecond(withoutKey.index(1, 0)), overFiltered.index(1, 1)); // p3
        QCOMPARE(across.mapSecondToFirst(overFiltered.index(0, 0)), withoutKey.index(3, 0)); // p1, by its key
        QVERIFY(!across.mapFirstToSecond(withoutKey.index(0, 0)).isValid());                 // p4, filtered out
        // An index of a model between the first and the common source maps too.
        QCOMPARE(across.mapSecondToFirst(filtered.index(1, 1)), withoutKey.index(1, 0));
    }

    void shouldMapNothingOutsideTheChains()
    {
        PeopleModel people(numbered(2));
        PeopleModel others(numbered(2));
        QIdentityProxyModel overPeople;
        overPeople.setSourceModel(&people);
        QSortFilterProxyModel withoutSource;

        const ProxyMapper apart(&overPeople, &others);
        QVERIFY(!apart.isValid());
        QCOMPARE(apart.commonSource(), nullptr);
        QVERIFY(!apart.mapFirstToSecond(overPeople.index(0, 0)).isValid());
        QVERIFY(!apart.mapSecondToFirst(others.index(0, 0)).isValid());
        QVERIFY(!ProxyMapper(&withoutSource, &people).isValid());
        QVERIFY(!ProxyMapper(nullptr, &people).isValid());

        // The same model on both sides maps to itself; an index of another model maps to none.
        const ProxyMapper same(&people, &people);
        QCOMPARE(same.mapFirstToSecond(people.index(1, 1)), people.index(1, 1));
        QVERIFY(!same.mapFirstToSecond(others.index(1, 1)).isValid());
        QVERIFY(!same.mapFirstToSecond({}).isValid());
    }

    void shouldTellAChainThatReordersRows()
    {
        PeopleModel people(numbered(2));
        QIdentityProxyModel identity;
        identity.setSourceModel(&people);
        QSortFilterProxyModel sorted;
        sorted.setSourceModel(&identity);
        QIdentityProxyModel overSorted;
        overSorted.setSourceModel(&sorted);
        QVERIFY(!ProxyMapper::reordersRows(&people));
        QVERIFY(!ProxyMapper::reordersRows(&identity));
        QVERIFY(ProxyMapper::reordersRows(&sorted));
        QVERIFY(ProxyMapper::reordersRows(&overSorted));
        QCOMPARE(ProxyMapper::sourceChain(&overSorted),
                 (std::vector<const QAbstractItemModel*>{&overSorted, &sorted, &identity, &people}));
    }
};

// The selection binding over a cursor, with no view: a selection model is Qt Core's.
class SelectionBindingTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void shouldTieTheSelectionToTheCursorThroughAHiddenKeyColumn()
    {
        PeopleModel people(numbered(5));
        WithoutKeyColumn view;
        view.setSourceModel(&people);
        view.sort(0, Qt::DescendingOrder); // p5 ... p1
        QItemSelectionModel selection(&view);
        ModelAdapter adapter(&people);
        ModelCursor cursor;
        cursor.setAdapter(&adapter);
        QVERIFY(SelectionBinding::canBind(cursor, &selection));
        SelectionBinding binding(cursor, &selection);
        connect(&cursor, &ModelCursor::cursorSettled, &binding, &SelectionBinding::follow);
        QCOMPARE(selection.currentIndex(), view.index(4, 0)); // p1

        cursor.moveToRow(3); // p4
        QCOMPARE(selection.currentIndex(), view.index(1, 0));
        QVERIFY(selection.isRowSelected(1, {}));

        // The user's row is taken once control is back in the event loop.
        selection.setCurrentIndex(view.index(0, 0), QItemSelectionModel::ClearAndSelect); // p5
        QCOMPARE(cursor.currentRow(), 3);
        QCoreApplication::processEvents();
        QCOMPARE(cursor.currentRow(), 4);

        // The selection model's own move while the current record is removed moves nothing: the
        // cursor stands on the record that took its place, and the selection follows it.
        QSignalSpy rows(&cursor, &ModelCursor::currentRowChanged);
        QVERIFY(people.removeRows(4, 1, {})); // p5
        QCoreApplication::processEvents();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(cursor.currentRow(), 3);                     // p4, now the last
        QCOMPARE(selection.currentIndex(), view.index(0, 0)); // p4, sorted first
    }

    void shouldRefuseASelectionOverAnotherModel()
    {
        PeopleModel people(numbered(2));
        PeopleModel others(numbered(2));
        QItemSelectionModel selection(&others);
        QItemSelectionModel none;
        ModelAdapter adapter(&people);
        ModelCursor cursor;
        QVERIFY(!SelectionBinding::canBind(cursor, &selection)); // no model yet
        cursor.setAdapter(&adapter);
        QVERIFY(!SelectionBinding::canBind(cursor, &selection));
        QVERIFY(!SelectionBinding::canBind(cursor, &none));
        QVERIFY(!SelectionBinding::canBind(cursor, nullptr));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    int failures = 0;
    ModelCursorTest cursor;
    failures += QTest::qExec(&cursor, argc, argv);
    ProxyMapperTest mapper;
    failures += QTest::qExec(&mapper, argc, argv);
    SelectionBindingTest binding;
    failures += QTest::qExec(&binding, argc, argv);
    return failures;
}

#include "ModelCursorTest.moc"
