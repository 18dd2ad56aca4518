// Several desks on one table: a change stored only where the record still holds what this desk
// read, the conflict asked and settled, over SQLite and PostgreSQL, the other desk a second
// connection of this process or the database's own command line in a second process.
#include "support/PostgresServer.h"
#include "support/TwoDesks.h"

#include "ui/ModelNavigator.h"
#include <kardovia/SqlTableAdapter.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTest>
#include <QTimer>

#include <deque>
#include <memory>

using namespace kardovia;

namespace {

// The values double as column numbers of the table model, as positions in the list that stored()
// returns and as indexes into the field names, so their order must stay that of the columns in
// CREATE TABLE and in the SELECT: Id is 0, Note is 6.
enum Column { Id, Name, Amount, Born, Active, Photo, Note };

using Other = test::OtherDesk;

// Three records in a table of every kind of value: ids 1, 2, 3, each with its name, amount,
// date, flag, bytes and note; record 3 has NULLs throughout.
class Desks : public test::CheckedDesks {
  public:
    explicit Desks(const QString& driver) : CheckedDesks(driver)
    {
        // Without a PostgreSQL server the constructor leaves before it creates the table, so a
        // test that takes a driver checks the desks before it opens a model over them.
        if (postgres() && !server()->available()) {
            return;
        }
        const bool pg = postgres();
        // NUMERIC(14,4) leaves ten digits before the point and four after it, which the amount of
        // record 1, 1234567890.1234, fills exactly. The type of the bytes is the one name the two
        // databases do not share.
        exec(QStringLiteral("CREATE TABLE accounts (id INTEGER PRIMARY KEY, name TEXT, amount NUMERIC(14,4), "
                            "born DATE, active BOOLEAN, photo %1, note TEXT)")
                 .arg(pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB")));
        // Both byte values hold a zero byte, at the start of the first and as the whole of the
        // second. Code that took them for C strings would see both as empty and miss a difference
        // between them.
        const QString bytes1 = pg ? QStringLiteral("'\\x0001ff'::bytea") : QStringLiteral("x'0001ff'");
        const QString bytes2 = pg ? QStringLiteral("'\\x00'::bytea") : QStringLiteral("x'00'");
        // The four values go in through one call of arg(), which fills the places in a single
        // pass: %1 and %2 are the flag and bytes of record 1, %3 and %4 those of record 2.
        exec(QStringLiteral("INSERT INTO accounts VALUES (1, 'Анна', 1234567890.1234, '2024-02-29', %1, %2, "
                            "'первая'), (2, 'Борис', 0.1000, '1999-12-31', %3, %4, 'вторая'), "
                            "(3, NULL, NULL, NULL, NULL, NULL, NULL)")
                 .arg(pg ? QStringLiteral("TRUE") : QStringLiteral("1"), bytes1,
                      pg ? QStringLiteral("FALSE") : QStringLiteral("0"), bytes2));
    }

    [[nodiscard]] QSqlDatabase mine() const { return db(); }
    [[nodiscard]] QSqlDatabase theirs() const { return other(); }

    // The record `id` as a third connection reads it; empty when it is not stored.
    [[nodiscard]] QVariantList stored(int id) const
    {
        // Reading through a connection that belongs to neither desk shows what the table really
        // holds, not what a desk's model has cached or still keeps waiting.
        QSqlQuery query(check());
        query.prepare(QStringLiteral("SELECT id, name, amount, born, active, photo, note FROM accounts WHERE id = ?"));
        query.addBindValue(id);
        // QVERIFY returns from its function without a value and so cannot stand in one that
        // returns a list; a failed query ends the process instead of passing for a record that is
        // not stored.
        if (!query.exec()) {
            qFatal("%s", qPrintable(query.lastError().text()));
        }
        QVariantList values;
        if (query.next()) {
            for (int field = 0; field < 7; ++field) {
                values << query.value(field);
            }
        }
        return values;
    }
    [[nodiscard]] int count() const { return countOf(QStringLiteral("accounts")); }
};

// A desk: a table model over its connection, sorted by id (row = id - 1), and its adapter.
struct Desk {
    Desk(const QSqlDatabase& db, QSqlTableModel::EditStrategy strategy)
        : table(std::make_unique<QSqlTableModel>(nullptr, db))
    {
        // The strategy and the order are set before select(), since setSort() by itself reorders
        // nothing. The helpers below turn an id into a row by subtracting 1, which holds only
        // while the rows are sorted by id and ids start at 1 without gaps.
        table->setTable(QStringLiteral("accounts"));
        table->setEditStrategy(strategy);
        table->setSort(Id, Qt::AscendingOrder);
        // This is the moment the desk reads the table. A test that needs a conflict must build the
        // desk before the other one writes, or there is no stale value to find.
        if (!table->select()) {
            qFatal("%s", qPrintable(table->lastError().text()));
        }
        adapter = std::make_unique<SqlTableAdapter>(table.get());
    }
    [[nodiscard]] bool manual() const { return table->editStrategy() == QSqlTableModel::OnManualSubmit; }
    // Changes the record as the adapter does for the dialog, and stores it (submitAll() under
    // OnManualSubmit).
    bool store(int id, const QMap<int, QVariant>& changes, ModelFailure& failure)
    {
        // Under OnManualSubmit this only puts the change into the model and submitAll() writes it;
        // under the other two strategies the change is stored here. Either way a refusal comes
        // back as false with `failure` filled in.
        if (!adapter->updateRecord(id - 1, changes, failure)) {
            return false;
        }
        return !manual() || adapter->submitAll(failure);
    }
    bool remove(int id, ModelFailure& failure)
    {
        if (!adapter->removeRecord(id - 1, failure)) {
            return false;
        }
        return !manual() || adapter->submitAll(failure);
    }
    // Tries the failed operation again as the navigator does after Да or Нет.
    bool retry(const std::function<bool(ModelFailure&)>& operation, ModelFailure& failure)
    {
        // Under OnManualSubmit the refused change still waits in the model, so saving again is the
        // whole retry. Under the other strategies the operation has to be run again from the
        // start, with the same changes.
        if (manual()) {
            return adapter->submitAll(failure);
        }
        return operation(failure);
    }

    // The adapter works on the table through a plain pointer. Members are destroyed in reverse
    // order, so the table must stay declared first for the adapter to go before it.
    std::unique_ptr<QSqlTableModel> table;
    std::unique_ptr<SqlTableAdapter> adapter;
};

const char* strategyName(QSqlTableModel::EditStrategy strategy)
{
    switch (strategy) {
    case QSqlTableModel::OnFieldChange: return "OnFieldChange";
    case QSqlTableModel::OnRowChange: return "OnRowChange";
    case QSqlTableModel::OnManualSubmit: return "OnManualSubmit";
    }
    return "";
}

} // namespace

// The test columns of these types travel in a QVariant between addColumn() and QFETCH, which needs
// them known to the meta-type system. The macro has to stand outside any namespace and before the
// first use.
Q_DECLARE_METATYPE(Other)
Q_DECLARE_METATYPE(QSqlTableModel::EditStrategy)
Q_DECLARE_METATYPE(ModelAdapter::ConflictChoice)

class DeskConflictTest : public QObject {
    Q_OBJECT

    // driver × strategy × other desk, with `extra` rows of its own for each.
    static void desksData(const std::function<void(const QByteArray&)>& rows)
    {
        // The columns are declared before the first row, and each row streams its values in the
        // same order and with exactly these types. The loops give 2 drivers × 3 strategies × 2
        // kinds of other desk, 12 rows.
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QSqlTableModel::EditStrategy>("strategy");
        QTest::addColumn<Other>("other");
        for (const QString& driver : {QStringLiteral("QSQLITE"), QStringLiteral("QPSQL")}) {
            for (auto strategy :
                 {QSqlTableModel::OnFieldChange, QSqlTableModel::OnRowChange, QSqlTableModel::OnManualSubmit}) {
                for (Other other : {Other::Connection, Other::Process}) {
                    const QByteArray name = QByteArray(driver == u"QPSQL" ? "PostgreSQL " : "SQLite ") +
                                            strategyName(strategy) +
                                            (other == Other::Connection ? " connection" : " process");
                    QTest::newRow(name.constData()) << driver << strategy << other;
                    rows(name);
                }
            }
        }
    }

  private Q_SLOTS:
    void shouldAskInsteadOfLosingAnUpdate_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QSqlTableModel::EditStrategy>("strategy");
        QTest::addColumn<Other>("other");
        // The answer multiplies the twelve combinations by three, to 36 rows. Each row starts on a
        // table of its own, so one answer cannot influence the next.
        QTest::addColumn<int>("answer"); // 0 mine, 1 theirs, 2 back
        for (const QString& driver : {QStringLiteral("QSQLITE"), QStringLiteral("QPSQL")}) {
            for (auto strategy :
                 {QSqlTableModel::OnFieldChange, QSqlTableModel::OnRowChange, QSqlTableModel::OnManualSubmit}) {
                for (Other other : {Other::Connection, Other::Process}) {
                    for (int answer : {0, 1, 2}) {
                        const QByteArray name = QByteArray(driver == u"QPSQL" ? "PostgreSQL " : "SQLite ") +
                                                strategyName(strategy) +
                                                (other == Other::Connection ? " connection" : " process") +
                                                (answer == 0   ? " mine"
                                                 : answer == 1 ? " theirs"
                                                               : " back");
                        QTest::newRow(name.constData()) << driver << strategy << other << answer;
                    }
                }
            }
        }
    }
    // A and B change the same field of one record; B stores, then A stores: A is told, with
    // the value read, the value stored now and the value typed, and nothing is written until
    // A chooses.
    void shouldAskInsteadOfLosingAnUpdate()
    {
        QFETCH(QString, driver);
        QFETCH(QSqlTableModel::EditStrategy, strategy);
        QFETCH(Other, other);
        QFETCH(int, answer);
        Desks desks(driver);
        KARDOVIA_QTEST_REQUIRE_DESKS(desks);
        // This desk reads the records before the other one writes, which makes its copy of record
        // 2 out of date by the time it stores.
        Desk mine(desks.mine(), strategy);
        const QVariantList before = desks.stored(2);

        // The other desk on a connection is a full desk with its own adapter. It reads after this
        // one and nobody has changed the record since, so its store must pass the same check
        // without a conflict. A second process writes with plain SQL.
        if (other == Other::Connection) {
            Desk theirs(desks.theirs(), strategy);
            ModelFailure failure;
            QVERIFY2(theirs.store(2, {{Name, QStringLiteral("Их")}}, failure), qPrintable(failure.detail));
        } else {
            desks.otherRuns(other, QStringLiteral("UPDATE accounts SET name = 'Их' WHERE id = 2"));
        }
        // The expected record is the old one with the name alone replaced. Comparing all seven
        // fields also shows that the other desk's store left the rest of the record as it was.
        QVariantList theirs = before;
        theirs[Name] = QStringLiteral("Их");
        QCOMPARE(desks.stored(2), theirs);

        ModelFailure failure;
        // Two fields are changed though only the name is contested, which tests that the check
        // goes field by field while the store stays whole. The lambda is kept so that retry() can
        // repeat the very same change.
        const auto operation = [&](ModelFailure& failed) {
            return mine.store(2, {{Name, QStringLiteral("Мои")}, {Note, QStringLiteral("моя")}}, failed);
        };
        // The store must fail as a whole: the note could be written without harm, yet the
        // comparison of the full record below demands that it is not, because nobody has answered
        // yet.
        QVERIFY(!operation(failure));
        QCOMPARE(failure.kind, ModelFailure::Kind::Conflict);
        QVERIFY(failure.settlesConflict());
        QVERIFY(!failure.recordDeleted);
        QCOMPARE(failure.conflictKey, QVariant(2));
        QCOMPARE(failure.conflictFields.size(), 1); // the note nobody else changed is no conflict
        const ModelFailure::ConflictField& field = failure.conflictFields.front();
        QCOMPARE(field.column, int(Name));
        QCOMPARE(field.name, QStringLiteral("name"));
        QCOMPARE(field.read.toString(), QStringLiteral("Борис"));
        QCOMPARE(field.stored.toString(), QStringLiteral("Их"));
        QCOMPARE(field.typed.toString(), QStringLiteral("Мои"));
        QCOMPARE(desks.stored(2), theirs); // nothing written

        // Built from the record as it was before either desk wrote. That is enough for both
        // answers that end in a store, since the other desk changed only the name and this desk
        // overwrites it.
        QVariantList mineStored = before;
        mineStored[Name] = QStringLiteral("Мои");
        mineStored[Note] = QStringLiteral("моя");
        switch (answer) {
        // Settling alone writes nothing. It returns true to say that there is still something to
        // store, and the retry then has to get past the check that refused it before.
        case 0:
            QVERIFY(mine.adapter->settleConflict(failure, ModelAdapter::ConflictChoice::KeepMine));
            QVERIFY2(mine.retry(operation, failure), qPrintable(failure.detail));
            QCOMPARE(desks.stored(2), mineStored);
            QVERIFY(!mine.adapter->hasPendingChanges());
            break;
        case 1:
            // False means that nothing is left to store. The whole change of this record is given
            // up, the uncontested note included, which is why the stored record must equal theirs
            // and no change may wait.
            QVERIFY(!mine.adapter->settleConflict(failure, ModelAdapter::ConflictChoice::KeepTheirs));
            QCOMPARE(desks.stored(2), theirs);
            QVERIFY(!mine.adapter->hasPendingChanges());
            QCOMPARE(mine.table->data(mine.table->index(1, Name)).toString(), QStringLiteral("Их"));
            // What this desk now read is theirs: its next change of the record is stored.
            QVERIFY2(operation(failure), qPrintable(failure.detail));
            QCOMPARE(desks.stored(2), mineStored);
            break;
        // Going back means that settleConflict() is not called at all. Under OnManualSubmit the
        // typed values must then still wait in the model, with the old values still taken as the
        // ones read, so a second save is refused as well.
        default:
            QCOMPARE(desks.stored(2), theirs);
            if (mine.manual()) {
                QCOMPARE(mine.adapter->rowState(1), ModelAdapter::RowState::Changed);
                QCOMPARE(mine.table->data(mine.table->index(1, Name)).toString(), QStringLiteral("Мои"));
                // Stored again, the change meets the same conflict: it is asked again.
                QVERIFY(!mine.adapter->submitAll(failure));
                QCOMPARE(failure.kind, ModelFailure::Kind::Conflict);
            }
            break;
        }
    }

    void shouldTellADeletedRecordAndADeleteOfAChangedOne_data()
    {
        desksData([](const QByteArray&) {});
    }
    // Another desk deleted the record this desk changes: told as deleted, never stored again.
    // Another desk changed the record this desk deletes: a conflict, settled as asked.
    void shouldTellADeletedRecordAndADeleteOfAChangedOne()
    {
        QFETCH(QString, driver);
        QFETCH(QSqlTableModel::EditStrategy, strategy);
        QFETCH(Other, other);
        Desks desks(driver);
        KARDOVIA_QTEST_REQUIRE_DESKS(desks);
        // All three records are read here, so both later changes by the other desk, the deletion
        // of record 1 and the new amount in record 2, go unnoticed by this desk until it stores.
        Desk mine(desks.mine(), strategy);

        desks.otherRuns(other, QStringLiteral("DELETE FROM accounts WHERE id = 1"));
        ModelFailure failure;
        // An update of a missing record changes no rows, which SQL does not report as an error, so
        // the adapter has to notice it. There is no stored value to choose between, hence a
        // conflict that cannot be settled.
        QVERIFY(!mine.store(1, {{Name, QStringLiteral("Мои")}}, failure));
        QCOMPARE(failure.kind, ModelFailure::Kind::Conflict);
        QVERIFY(failure.recordDeleted);
        QVERIFY(!failure.settlesConflict());
        QVERIFY(desks.stored(1).isEmpty()); // not revived
        QCOMPARE(desks.count(), 2);
        // Under OnManualSubmit the refused change of record 1 still waits. Left there, it would go
        // out again with the delete of record 2 and the save would fail over the wrong record.
        if (mine.manual()) {
            mine.adapter->revertAll();
        }

        // The amount moves from 0.1000 to 0.1001, one step in the last of its four decimals, so a
        // comparison that rounds would let the delete through.
        desks.otherRuns(other, QStringLiteral("UPDATE accounts SET amount = 0.1001 WHERE id = 2"));
        const QVariantList changed = desks.stored(2);
        // The delete takes row 1 for id 2. That relies on this desk's model still having a row for
        // record 1, which it has not read again since the other desk deleted it.
        const auto remove = [&](ModelFailure& failed) { return mine.remove(2, failed); };
        QVERIFY(!remove(failure));
        QCOMPARE(failure.kind, ModelFailure::Kind::Conflict);
        QVERIFY(failure.settlesConflict());
        QCOMPARE(failure.conflictFields.size(), 1);
        QCOMPARE(failure.conflictFields.front().column, int(Amount));
        // A delete types nothing, so the conflict carries the value read and the value stored, and
        // the typed one stays an invalid QVariant.
        QVERIFY(!failure.conflictFields.front().typed.isValid());
        QCOMPARE(desks.stored(2), changed);
        QVERIFY(mine.adapter->settleConflict(failure, ModelAdapter::ConflictChoice::KeepMine));
        QVERIFY2(mine.retry(remove, failure), qPrintable(failure.detail));
        QVERIFY(desks.stored(2).isEmpty());
        // Of the three records the other desk deleted the first and this desk the second, which
        // leaves record 3.
        QCOMPARE(desks.count(), 1);
    }

    void shouldCheckAViewsEditTheModelStoresItself_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QSqlTableModel::EditStrategy>("strategy");
        for (const QString& driver : {QStringLiteral("QSQLITE"), QStringLiteral("QPSQL")}) {
            // OnManualSubmit is left out because under it the model stores nothing by itself: an
            // edit from a view waits for submitAll(), which the other tests cover.
            for (auto strategy : {QSqlTableModel::OnFieldChange, QSqlTableModel::OnRowChange}) {
                QTest::newRow(
                    (QByteArray(driver == u"QPSQL" ? "PostgreSQL " : "SQLite ") + strategyName(strategy)).constData())
                    << driver << strategy;
            }
        }
    }
    // A view edits the table model, which stores the edit with its own statement (at once, or
    // when the row is left): stored where nobody else changed the field, refused and left
    // pending where another desk did, and then asked as any conflict.
    void shouldCheckAViewsEditTheModelStoresItself()
    {
        QFETCH(QString, driver);
        QFETCH(QSqlTableModel::EditStrategy, strategy);
        Desks desks(driver);
        KARDOVIA_QTEST_REQUIRE_DESKS(desks);
        Desk mine(desks.mine(), strategy);
        ModelFailure failure;
        // Under OnFieldChange the edit is written inside setData(); under OnRowChange it waits
        // until leaveRow(). Calling both in turn gives the same stored result, so one sequence
        // serves both strategies.
        QVERIFY(mine.table->setData(mine.table->index(0, Name), QStringLiteral("Анна В.")));
        QVERIFY2(mine.adapter->leaveRow(0, failure), qPrintable(failure.detail));
        QCOMPARE(desks.stored(1)[Name].toString(), QStringLiteral("Анна В."));

        desks.otherRuns(Other::Connection, QStringLiteral("UPDATE accounts SET name = 'Их' WHERE id = 2"));
        const bool atOnce = mine.table->setData(mine.table->index(1, Name), QStringLiteral("Мои"));
        // The return value differs with the moment of the write. Under OnRowChange setData() only
        // caches the edit and succeeds; under OnFieldChange it includes the refused store and
        // fails. In both cases the edit must still be pending afterwards.
        QCOMPARE(atOnce, strategy == QSqlTableModel::OnRowChange); // OnFieldChange stores, and is refused
        QCOMPARE(desks.stored(2)[Name].toString(), QStringLiteral("Их"));
        QVERIFY(mine.adapter->hasPendingChanges());
        // The model's own refusal has no way to hand over the conflict. Leaving the row tries the
        // pending edit again through the adapter, and this time the failure brings the fields and
        // values to ask about.
        QVERIFY(!mine.adapter->leaveRow(1, failure));
        QCOMPARE(failure.kind, ModelFailure::Kind::Conflict);
        QCOMPARE(failure.conflictFields.size(), 1);
        QCOMPARE(failure.conflictFields.front().typed.toString(), QStringLiteral("Мои"));
        QCOMPARE(desks.stored(2)[Name].toString(), QStringLiteral("Их"));
        QVERIFY(mine.adapter->settleConflict(failure, ModelAdapter::ConflictChoice::KeepMine));
        QVERIFY2(mine.adapter->leaveRow(1, failure), qPrintable(failure.detail));
        QCOMPARE(desks.stored(2)[Name].toString(), QStringLiteral("Мои"));
        QVERIFY(!mine.adapter->hasPendingChanges());
    }

    void shouldCheckAViewsDeleteTheModelStoresItself_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QSqlTableModel::EditStrategy>("strategy");
        QTest::addColumn<QString>("theirs"); // what the other desk did to record 2 first, as SQL
        QTest::addColumn<int>("answer");     // 0 mine, 1 theirs
        for (const QString& driver : {QStringLiteral("QSQLITE"), QStringLiteral("QPSQL")}) {
            for (auto strategy : {QSqlTableModel::OnFieldChange, QSqlTableModel::OnRowChange}) {
                const QByteArray prefix =
                    QByteArray(driver == u"QPSQL" ? "PostgreSQL " : "SQLite ") + strategyName(strategy);
                const auto row = [&](const char* name, const QString& theirs, int answer) {
                    QTest::newRow((prefix + name).constData()) << driver << strategy << theirs << answer;
                };
                // Five cases for each driver and strategy make 20 rows. The answer matters only
                // where the other desk changed the record; an unchanged or a deleted one gives
                // nothing to choose, and its 0 is not read.
                row(" unchanged", QString(), 0);
                row(" changed, mine", QStringLiteral("UPDATE accounts SET amount = 0.1001 WHERE id = 2"), 0);
                row(" changed, theirs", QStringLiteral("UPDATE accounts SET amount = 0.1001 WHERE id = 2"), 1);
                row(" bytes changed, theirs", QStringLiteral("UPDATE accounts SET photo = NULL WHERE id = 2"), 1);
                row(" deleted", QStringLiteral("DELETE FROM accounts WHERE id = 2"), 0);
            }
        }
    }
    // A host deletes a view's row through the table model, which stores the delete with its own
    // statement at once: deleted where nobody else changed the record; where another desk did,
    // nothing is deleted, the delete waits and the next store asks as any conflict; where
    // another desk deleted it, told once as deleted, with nothing left waiting.
    void shouldCheckAViewsDeleteTheModelStoresItself()
    {
        QFETCH(QString, driver);
        QFETCH(QSqlTableModel::EditStrategy, strategy);
        QFETCH(QString, theirs);
        QFETCH(int, answer);
        Desks desks(driver);
        KARDOVIA_QTEST_REQUIRE_DESKS(desks);
        Desk mine(desks.mine(), strategy);
        // The neighbours are kept to be compared at the end, so that a delete which matched more
        // than the one record, or the wrong one, does not pass.
        const QVariantList first = desks.stored(1);
        const QVariantList third = desks.stored(3);
        if (!theirs.isEmpty()) {
            desks.otherRuns(Other::Connection, theirs);
        }
        // Read after the other desk has acted. If it deleted the record this list is empty, and
        // the comparisons below then check that the record has not come back.
        const QVariantList changed = desks.stored(2);
        const bool deleted = theirs.startsWith(QStringLiteral("DELETE"));

        ModelFailure failure;
        // Row 1 is record 2. Under both strategies the model runs the delete inside removeRows(),
        // so its result already tells whether the delete was refused.
        const bool removed = mine.table->removeRows(1, 1);
        if (theirs.isEmpty()) {
            QVERIFY2(removed, qPrintable(mine.table->lastError().text()));
            // The delete is already stored, and leaving the row must find nothing more to do and
            // report no failure.
            QVERIFY2(mine.adapter->leaveRow(1, failure), qPrintable(failure.detail));
            QVERIFY(desks.stored(2).isEmpty());
            QCOMPARE(desks.count(), 2);
        } else {
            QVERIFY(!removed);
            QCOMPARE(desks.stored(2), changed); // nothing deleted, nothing revived
            QVERIFY(mine.adapter->hasPendingChanges());
            QVERIFY(!mine.adapter->leaveRow(1, failure));
            QCOMPARE(failure.kind, ModelFailure::Kind::Conflict);
            QCOMPARE(failure.recordDeleted, deleted);
            QCOMPARE(desks.stored(2), changed);
            if (deleted) {
                QVERIFY(!failure.settlesConflict());
                QVERIFY(!mine.adapter->hasPendingChanges()); // told once: nothing waits
                // The first leaveRow() reported the deletion and dropped the waiting delete, so a
                // second one succeeds. If the delete had stayed, each later store would report the
                // same missing record again.
                QVERIFY2(mine.adapter->leaveRow(1, failure), qPrintable(failure.detail));
                QCOMPARE(desks.count(), 2);
            } else {
                QVERIFY(failure.settlesConflict());
                QCOMPARE(failure.conflictKey, QVariant(2));
                QCOMPARE(failure.conflictFields.size(), 1);
                const ModelFailure::ConflictField& field = failure.conflictFields.front();
                // The field is read off the SQL of the row: the bytes case sets photo to NULL, the
                // other two changed cases touch the amount. Exactly that one field may be named.
                QCOMPARE(field.column, theirs.contains(QStringLiteral("photo")) ? int(Photo) : int(Amount));
                QVERIFY(!field.typed.isValid());
                if (answer == 0) {
                    QVERIFY(mine.adapter->settleConflict(failure, ModelAdapter::ConflictChoice::KeepMine));
                    QVERIFY2(mine.adapter->leaveRow(1, failure), qPrintable(failure.detail));
                    QVERIFY(desks.stored(2).isEmpty());
                    QCOMPARE(desks.count(), 2);
                } else {
                    // Giving way to the other desk cancels the delete, so nothing is left to store
                    // and the result is false. The row must be usable again and show their values,
                    // which the two comparisons of amount and photo check for either case.
                    QVERIFY(!mine.adapter->settleConflict(failure, ModelAdapter::ConflictChoice::KeepTheirs));
                    QVERIFY(!mine.adapter->hasPendingChanges());
                    QCOMPARE(desks.stored(2), changed);
                    QCOMPARE(mine.table->data(mine.table->index(1, Amount)), changed[Amount]);
                    QCOMPARE(mine.table->data(mine.table->index(1, Photo)), changed[Photo]);
                    // What this desk now read is theirs: its next delete of the record is stored.
                    QVERIFY2(mine.table->removeRows(1, 1), qPrintable(mine.table->lastError().text()));
                    QVERIFY(desks.stored(2).isEmpty());
                }
            }
        }
        // Reached on each path, whatever became of record 2, since a refused or repeated delete
        // could as easily have damaged its neighbours.
        QCOMPARE(desks.stored(1), first);
        QCOMPARE(desks.stored(3), third);
        // The model's own statements name records by their key again: a later edit is stored.
        QVERIFY(mine.table->setData(mine.table->index(0, Note), QStringLiteral("потом")));
        QVERIFY2(mine.adapter->leaveRow(0, failure), qPrintable(failure.detail));
        QCOMPARE(desks.stored(1)[Note].toString(), QStringLiteral("потом"));
    }

    // The adapter gone right after it refused a view's delete, before control returned to the
    // event loop: the model names its records by their key again, and stores an edit.
    void shouldLeaveTheModelWholeWhenTheAdapterGoesAfterARefusedDelete()
    {
        Desks desks(QStringLiteral("QSQLITE"));
        // OnRowChange makes the model store the delete by itself at once, which is what lets the
        // adapter refuse it in the middle of the model's own call.
        Desk mine(desks.mine(), QSqlTableModel::OnRowChange);
        desks.otherRuns(Other::Connection, QStringLiteral("UPDATE accounts SET amount = 0.1001 WHERE id = 2"));
        QVERIFY(!mine.table->removeRows(1, 1));
        // No event is processed between the refusal and this line, so work the adapter might have
        // put off to the event loop has not run. Whatever it changed in the model must be undone
        // by its destruction.
        mine.adapter.reset();
        // Drops the delete that still waits, so that the submit() below carries nothing but the
        // edit of record 1.
        mine.table->revertRow(1);
        QVERIFY(mine.table->setData(mine.table->index(0, Note), QStringLiteral("потом")));
        // Stored through the model alone, with no adapter left to help. The count of three at the
        // end shows that the refused delete was not carried out late.
        QVERIFY2(mine.table->submit(), qPrintable(mine.table->lastError().text()));
        QCOMPARE(desks.stored(1)[Note].toString(), QStringLiteral("потом"));
        QCOMPARE(desks.count(), 3);
    }

    void shouldCheckEveryKindOfValueExactly_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("id");
        QTest::addColumn<QVariant>("typed");
        QTest::addColumn<QVariant>("typedAgain");
        QTest::addColumn<QString>("theirs"); // the other desk's value, as SQL
        for (const QString& driver : {QStringLiteral("QSQLITE"), QStringLiteral("QPSQL")}) {
            const bool pg = driver == u"QPSQL";
            const QByteArray prefix = pg ? "PostgreSQL " : "SQLite ";
            // The first store changes a value as read; the other desk then changes it least;
            // the second store, of another value, meets the conflict.
            const auto row = [&](const char* name, int column, int id, const QVariant& typed, const QVariant& again,
                                 const QString& theirs) {
                QTest::newRow((prefix + name).constData()) << driver << column << id << typed << again << theirs;
            };
            // The other desk's text differs from the stored one by a single trailing space, so a
            // comparison that trims would miss it.
            row("text", Name, 1, QStringLiteral("Анна!"), QStringLiteral("Анна?"), QStringLiteral("'Анна! '"));
            // The field goes from .1234 as inserted to .1233 by the first store and .1232 by the
            // other desk. The difference is in the fourteenth digit, which a comparison in single
            // precision would lose.
            row("numeric", Amount, 1, QStringLiteral("1234567890.1233"), QStringLiteral("7"),
                QStringLiteral("1234567890.1232"));
            row("numeric fraction", Amount, 2, QStringLiteral("0.1002"), QStringLiteral("7"), QStringLiteral("0.1003"));
            row("date", Born, 1, QDate(2024, 3, 1), QDate(2024, 3, 2), QStringLiteral("'2024-02-28'"));
            // The first store turns true into false and the other desk turns it back to true. This
            // desk then types true as well, equal to what is stored, and still meets a conflict:
            // what counts is that the stored value is no longer the false it read.
            row("boolean", Active, 1, false, true, pg ? QStringLiteral("NOT active") : QStringLiteral("1"));
            row("bytes", Photo, 1, QByteArray("\x01", 1), QByteArray("\x02", 1),
                pg ? QStringLiteral("'\\x0001fe'::bytea") : QStringLiteral("x'0001fe'"));
            // Here the first store starts from NULL. In SQL a comparison with NULL by the equals
            // sign is never true, so a check written that way would report a conflict where nobody
            // changed anything.
            row("null read", Note, 3, QStringLiteral("новая"), QStringLiteral("другая"), QStringLiteral("''"));
            // The reverse case: the other desk puts NULL where this desk read a text. A plain
            // unequal comparison would not be true either, and the change must still be found.
            row("null stored", Note, 1, QStringLiteral("новая"), QStringLiteral("другая"), QStringLiteral("NULL"));
        }
    }
    // Whatever the kind of value: a record nobody else changed is stored (no false conflict),
    // and the least change of another desk is found.
    void shouldCheckEveryKindOfValueExactly()
    {
        QFETCH(QString, driver);
        QFETCH(int, column);
        QFETCH(int, id);
        QFETCH(QVariant, typed);
        QFETCH(QVariant, typedAgain);
        QFETCH(QString, theirs);
        // The two strategies write at different calls, updateRecord() and submitAll(), and both
        // must compare exactly. The table is made anew for each, because the first store below
        // counts on the values as inserted.
        for (auto strategy : {QSqlTableModel::OnRowChange, QSqlTableModel::OnManualSubmit}) {
            Desks desks(driver);
            KARDOVIA_QTEST_REQUIRE_DESKS(desks);
            const QString field = QStringList{"id", "name", "amount", "born", "active", "photo", "note"}[column];
            {
                // The block ends this desk once its first store is done, and a new one is opened
                // after it. The value the second desk reads is therefore the one typed here, as it
                // came back from the database.
                Desk mine(desks.mine(), strategy);
                ModelFailure failure;
                QVERIFY2(mine.store(id, {{column, typed}}, failure),
                         qPrintable(QStringLiteral("%1: %2").arg(strategyName(strategy), failure.detail)));
                // Guards against a store that reports success but leaves the field NULL, which
                // would make the conflict below prove nothing about this kind of value.
                QVERIFY(!(desks.stored(id)[column] == QVariant()) || typed.isNull());
            }
            Desk mine(desks.mine(), strategy);
            desks.otherRuns(Other::Connection,
                            QStringLiteral("UPDATE accounts SET %1 = %2 WHERE id = %3").arg(field, theirs).arg(id));
            const QVariantList stored = desks.stored(id);
            ModelFailure failure;
            // The refused store must name just the one field and leave the other desk's value in
            // place, compared here with the record as it was read after their update.
            QVERIFY(!mine.store(id, {{column, typedAgain}}, failure));
            QCOMPARE(failure.kind, ModelFailure::Kind::Conflict);
            QCOMPARE(failure.conflictFields.size(), 1);
            QCOMPARE(desks.stored(id), stored);
        }
    }

    void shouldRetryAManualSaveThatMetAConflictInTheMiddle_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<Other>("other");
        QTest::addColumn<ModelAdapter::ConflictChoice>("choice");
        for (const QString& driver : {QStringLiteral("QSQLITE"), QStringLiteral("QPSQL")}) {
            for (Other other : {Other::Connection, Other::Process}) {
                for (auto choice : {ModelAdapter::ConflictChoice::KeepMine, ModelAdapter::ConflictChoice::KeepTheirs}) {
                    const QByteArray name = QByteArray(driver == u"QPSQL" ? "PostgreSQL" : "SQLite") +
                                            (other == Other::Connection ? " connection" : " process") +
                                            (choice == ModelAdapter::ConflictChoice::KeepMine ? " mine" : " theirs");
                    QTest::newRow(name.constData()) << driver << other << choice;
                }
            }
        }
    }
    // A save of three edits and an insert meets a conflict on the second record: nothing is
    // stored, everything waits, and the save once settled stores each change once.
    void shouldRetryAManualSaveThatMetAConflictInTheMiddle()
    {
        QFETCH(QString, driver);
        QFETCH(Other, other);
        QFETCH(ModelAdapter::ConflictChoice, choice);
        Desks desks(driver);
        KARDOVIA_QTEST_REQUIRE_DESKS(desks);
        Desk mine(desks.mine(), QSqlTableModel::OnManualSubmit);
        const QVariantList first = desks.stored(1);
        const QVariantList third = desks.stored(3);
        ModelFailure failure;
        // Under OnManualSubmit these calls only fill the model. Record 2 is put between two that
        // nobody else touches, so the save meets the conflict with uncontested changes on both
        // sides of it.
        for (int id : {1, 2, 3}) {
            QVERIFY(mine.adapter->updateRecord(id - 1, {{Note, QStringLiteral("моя %1").arg(id)}}, failure));
        }
        // The values are given in column order, so 10 is the id and the rest of the columns are
        // not supplied. The new record goes after rows 0 to 2, and the returned row is 3.
        QCOMPARE(mine.adapter->insertRecord(3, {10, QStringLiteral("Новый")}, failure), 3);
        desks.otherRuns(other, QStringLiteral("UPDATE accounts SET note = 'их' WHERE id = 2"));

        QVERIFY(!mine.adapter->submitAll(failure));
        QCOMPARE(failure.kind, ModelFailure::Kind::Conflict);
        // The failure names the record both ways, by its key 2 and by its row 1, so that a caller
        // can ask about it and move to it.
        QCOMPARE(failure.conflictKey, QVariant(2));
        QCOMPARE(failure.row, 1);
        QCOMPARE(desks.stored(1), first); // rolled back
        QCOMPARE(desks.stored(3), third);
        QCOMPARE(desks.count(), 3);
        // The rows must keep their states even for changes that the failed save may already have
        // sent. If one were marked as stored after the rollback, the next save would skip it and
        // the change would be lost.
        for (int row : {0, 1, 2}) {
            QCOMPARE(mine.adapter->rowState(row), ModelAdapter::RowState::Changed);
        }
        QCOMPARE(mine.adapter->rowState(3), ModelAdapter::RowState::Inserted);

        // True for both choices, unlike giving way on a single change: even when the edit of
        // record 2 is dropped, the edits of records 1 and 3 and the insert still wait to be
        // stored.
        QVERIFY(mine.adapter->settleConflict(failure, choice));
        QVERIFY2(mine.adapter->submitAll(failure), qPrintable(failure.detail));
        QCOMPARE(desks.stored(1)[Note].toString(), QStringLiteral("моя 1"));
        // Only the contested record depends on the choice. Giving way leaves the other desk's
        // note, while records 1 and 3 get this desk's notes in both cases.
        QCOMPARE(desks.stored(2)[Note].toString(),
                 choice == ModelAdapter::ConflictChoice::KeepMine ? QStringLiteral("моя 2") : QStringLiteral("их"));
        QCOMPARE(desks.stored(3)[Note].toString(), QStringLiteral("моя 3"));
        QCOMPARE(desks.stored(10)[Name].toString(), QStringLiteral("Новый"));
        QCOMPARE(desks.count(), 4); // the insert stored once
        QVERIFY(!mine.adapter->hasPendingChanges());
    }

    void shouldAskThroughTheNavigatorsDialog_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QSqlTableModel::EditStrategy>("strategy");
        QTest::addColumn<int>("answer");
        for (const QString& driver : {QStringLiteral("QSQLITE"), QStringLiteral("QPSQL")}) {
            // These two strategies differ in where the question comes up: under OnFieldChange
            // while the entry dialog is still open, under OnManualSubmit only at submit(), after
            // it has closed.
            for (auto strategy : {QSqlTableModel::OnFieldChange, QSqlTableModel::OnManualSubmit}) {
                for (int answer : {int(MessageResult::Yes), int(MessageResult::No), int(MessageResult::Cancel)}) {
                    const QByteArray name = QByteArray(driver == u"QPSQL" ? "PostgreSQL " : "SQLite ") +
                                            strategyName(strategy) +
                                            (answer == int(MessageResult::Yes)  ? " Да"
                                             : answer == int(MessageResult::No) ? " Нет"
                                                                                : " Отмена");
                    QTest::newRow(name.constData()) << driver << strategy << answer;
                }
            }
        }
    }
    // A form with a navigator: the other desk changes the record, this desk changes it in the
    // entry dialog (and, holding changes, saves): asked once, answered through the message box
    // function, the row left as the answer says, failed() told the conflict each time.
    void shouldAskThroughTheNavigatorsDialog()
    {
        QFETCH(QString, driver);
        QFETCH(QSqlTableModel::EditStrategy, strategy);
        QFETCH(int, answer);
        Desks desks(driver);
        KARDOVIA_QTEST_REQUIRE_DESKS(desks);
        Desk mine(desks.mine(), strategy);
        QWidget form;
        auto* navigator = new ModelNavigator(&form);
        navigator->setAdapter(mine.adapter.get());
        struct Asked {
            QString text;
            MessageStyle style;
        };
        std::vector<Asked> asked;
        // Stands in for a real message box, which would block the test. Only the three-way
        // question gets the answer of the row; any other message gets Ok, and all are recorded so
        // that an unexpected one shows up in the count.
        navigator->setMessageBoxFunction([&](QWidget*, const QString& text, MessageStyle style, const QString&) {
            asked.push_back({text, style});
            return style == MessageStyle::QuestionYesNoCancel ? MessageResult(answer) : MessageResult::Ok;
        });
        QSignalSpy failed(navigator, &ModelNavigator::failed);
        form.show();
        // The row must be chosen before the other desk writes, so that the navigator and the
        // dialog start from the values read earlier. Row 1 is record 2.
        navigator->setCurrentRow(1);
        desks.otherRuns(Other::Connection, QStringLiteral("UPDATE accounts SET name = 'Их' WHERE id = 2"));

        bool stillOpen = false;
        QString typed;
        bool opened = false;
        // The click on cmdEdit further down does not return while the modal dialog is open. The
        // timer is therefore set before it and fires in the dialog's own event loop, where this
        // code acts as the user.
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog == nullptr) {
                return;
            }
            opened = true;
            // The editors are found by object name with the column number at the end, so the name
            // is in txtField_1.
            dialog->findChild<QLineEdit*>(QStringLiteral("txtField_%1").arg(int(Name)))->setText(QStringLiteral("Мои"));
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdOKCancel_0")), Qt::LeftButton);
            // The click on OK comes back only after the store and any question. If the same dialog
            // is still the active modal one, the store was refused and the dialog stayed; it has
            // to be closed here or the click that opened it would never return.
            if (QApplication::activeModalWidget() == dialog) {
                stillOpen = true;
                typed = dialog->findChild<QLineEdit*>(QStringLiteral("txtField_%1").arg(int(Name)))->text();
                dialog->close();
            }
        });
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("cmdEdit")), Qt::LeftButton);
        // Catches the case where the timer found no modal dialog and left early, after which the
        // later checks would be judging a change that was never typed.
        QVERIFY(opened);
        const bool manual = strategy == QSqlTableModel::OnManualSubmit;
        // Under OnManualSubmit OK only hands the values to the model, so the dialog closes without
        // a question and submit() meets the conflict. No counts as success too: the change is
        // given up and nothing remains to store.
        if (manual) {
            QVERIFY(!stillOpen);
            QVERIFY(asked.empty());
            QCOMPARE(navigator->submit(), answer != int(MessageResult::Cancel));
        }
        // One question per conflict, even after Yes, where the store is tried again: the second
        // attempt must go through without asking anew.
        QCOMPARE(asked.size(), std::size_t(1));
        QCOMPARE(asked.front().style, MessageStyle::QuestionYesNoCancel);
        QVERIFY2(asked.front().text.contains(QStringLiteral("№ 2")), qPrintable(asked.front().text));
        // The text has to show all three values for the field, the one read, the one now stored
        // and the one typed, since the user chooses by them.
        QVERIFY2(asked.front().text.contains(QStringLiteral("«name»: было «Борис», теперь в базе «Их», у вас «Мои»")),
                 qPrintable(asked.front().text));
        QCOMPARE(failed.size(), 1);
        // The first argument of the first emission. The signal comes for each answer, also where
        // Yes ends with the change stored, so a host hears of every conflict.
        const auto told = failed.front().front().value<ModelFailure>();
        QCOMPARE(told.kind, ModelFailure::Kind::Conflict);
        QCOMPARE(told.conflictFields.size(), 1);

        const QString now = desks.stored(2)[Name].toString();
        switch (MessageResult(answer)) {
        case MessageResult::Yes:
            QCOMPARE(now, QStringLiteral("Мои"));
            QVERIFY(!stillOpen);
            break;
        case MessageResult::No:
            QCOMPARE(now, QStringLiteral("Их"));
            QVERIFY(!stillOpen);
            QCOMPARE(mine.table->data(mine.table->index(1, Name)).toString(), QStringLiteral("Их"));
            QVERIFY(!mine.adapter->hasPendingChanges());
            break;
        // Cancel must lose nothing the user typed. Under OnManualSubmit it stays as a pending
        // change in the model; under OnFieldChange it stays in the open dialog.
        default:
            QCOMPARE(now, QStringLiteral("Их"));
            if (manual) {
                QVERIFY(mine.adapter->hasPendingChanges());
            } else {
                QVERIFY(stillOpen); // the dialog kept what was typed
                QCOMPARE(typed, QStringLiteral("Мои"));
            }
            break;
        }
        // Detaches the navigator while the adapter and the list that the message box function
        // writes to both still exist; that list is destroyed before the form that owns the
        // navigator.
        navigator->setAdapter(nullptr);
    }
};

// The navigator and its dialog are widgets, so the test needs the QApplication that this macro
// creates.
QTEST_MAIN(DeskConflictTest)
#include "DeskConflictTest.moc"
