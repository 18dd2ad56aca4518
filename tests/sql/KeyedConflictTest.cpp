// Several desks on the large-table model: an update or a delete stored only where the record
// still holds what this desk read of the fields it checks, the conflict asked and settled, over
// SQLite and PostgreSQL, the other desk a second connection of this process or the database's
// own command line in a second process; the record read back through a third connection.
#include "support/PostgresServer.h"
#include "support/TwoDesks.h"

#include "ui/ModelNavigator.h"
#include <kardovia/ChangeTrigger.h>
#include <kardovia/KeyedTableAdapter.h>
#include <kardovia/KeyedTableModel.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

using namespace kardovia;
using namespace kardovia::test;

namespace {

enum Column { Id, Name, Amount, Big, Born, Stamp, Active, Photo, Note };
constexpr int kColumns = 9;

using Other = OtherDesk;

// 2^53 + 1: a double holds 2^53 in its place.
constexpr qlonglong kBig = 9007199254740993LL;

// A table of every kind of value the drivers give, on a file or a schema of its own: ids 1, 2, 3;
// record 3 has NULLs throughout. A third connection reads what is stored.
class Desks : public CheckedDesks {
  public:
    explicit Desks(const QString& driver) : CheckedDesks(driver)
    {
        if (postgres() && !server()->available()) {
            return;
        }
        const bool pg = postgres();
        exec(QStringLiteral("CREATE TABLE accounts (id %1 PRIMARY KEY, name TEXT, amount NUMERIC(20,4), big BIGINT, "
                            "born DATE, stamp TIMESTAMP, active BOOLEAN, photo %2, note TEXT)")
                 .arg(pg ? QStringLiteral("BIGINT") : QStringLiteral("INTEGER"),
                      pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB")));
        exec(QStringLiteral("INSERT INTO accounts VALUES (1, 'Анна', 1234567890.1234, %1, '2024-02-29', "
                            "'2024-02-29 10:11:12.123456', %2, %3, 'первая'), (2, 'Борис', 0.1000, -%1, '1999-12-31', "
                            "'1999-12-31 23:59:59.999999', %4, %5, 'вторая'), "
                            "(3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)")
                 .arg(kBig)
                 .arg(pg ? QStringLiteral("TRUE") : QStringLiteral("1"),
                      pg ? QStringLiteral("'\\x0001ff'::bytea") : QStringLiteral("x'0001ff'"),
                      pg ? QStringLiteral("FALSE") : QStringLiteral("0"),
                      pg ? QStringLiteral("'\\x00'::bytea") : QStringLiteral("x'00'")));
    }
    // The record `id` as the third connection reads it, each value as the database's text (a
    // time with every digit); empty when it is not stored.
    [[nodiscard]] QStringList stored(int id) const
    {
        QSqlQuery query(check());
        const QString photo = postgres() ? QStringLiteral("encode(photo, 'hex')") : QStringLiteral("hex(photo)");
        query.prepare(QStringLiteral("SELECT CAST(id AS TEXT), name, CAST(amount AS TEXT), CAST(big AS TEXT), "
                                     "CAST(born AS TEXT), CAST(stamp AS TEXT), CAST(active AS TEXT), %1, note "
                                     "FROM accounts WHERE id = ?")
                          .arg(photo));
        query.addBindValue(id);
        if (!query.exec()) {
            qFatal("%s", qPrintable(query.lastError().text()));
        }
        QStringList values;
        if (query.next()) {
            for (int field = 0; field < kColumns; ++field) {
                values << (query.isNull(field) ? QStringLiteral("NULL") : query.value(field).toString());
            }
        }
        return values;
    }
    [[nodiscard]] int count() const { return countOf(QStringLiteral("accounts")); }
};

// A desk: the large-table model over its connection (row = id - 1), under the model tester, and
// its adapter.
struct Desk {
    explicit Desk(const QSqlDatabase& db) : model(std::make_unique<KeyedTableModel>(nullptr, db))
    {
        if (!model->setTable(QStringLiteral("accounts")) || !model->select()) {
            qFatal("%s", qPrintable(model->lastError().text()));
        }
        tester = std::make_unique<QAbstractItemModelTester>(model.get(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        adapter = std::make_unique<KeyedTableAdapter>(model.get());
    }
    bool store(int id, const QMap<int, QVariant>& changes, ModelFailure& failure) const
    {
        return adapter->updateRecord(id - 1, changes, failure);
    }

    std::unique_ptr<KeyedTableModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::unique_ptr<KeyedTableAdapter> adapter;
};

QByteArray driverName(const QString& driver)
{
    return driver == u"QPSQL" ? "PostgreSQL" : "SQLite";
}

const QStringList kDrivers{QStringLiteral("QSQLITE"), QStringLiteral("QPSQL")};

// A row per driver, edit or delete (named `editing` or `removing`) and answer.
void addAnswerRows(const char* editing, const char* removing)
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<bool>("removing");
    QTest::addColumn<int>("answer");
    for (const QString& driver : kDrivers) {
        for (bool deletes : {false, true}) {
            for (int answer : {int(MessageResult::Yes), int(MessageResult::No), int(MessageResult::Cancel)}) {
                const QByteArray name = driverName(driver) + (deletes ? removing : editing) +
                                        (answer == int(MessageResult::Yes)  ? " Да"
                                         : answer == int(MessageResult::No) ? " Нет"
                                                                            : " Отмена");
                QTest::newRow(name.constData()) << driver << deletes << answer;
            }
        }
    }
}

} // namespace

Q_DECLARE_METATYPE(Other)
Q_DECLARE_METATYPE(ModelAdapter::ConflictChoice)

class KeyedConflictTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void shouldAskInsteadOfLosingAnUpdate_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<Other>("other");
        QTest::addColumn<int>("answer"); // 0 mine, 1 theirs, 2 back
        for (const QString& driver : kDrivers) {
            for (Other other : {Other::Connection, Other::Process}) {
                for (int answer : {0, 1, 2}) {
                    const QByteArray name = driverName(driver) +
                                            (other == Other::Connection ? " connection" : " process") +
                                            (answer == 0   ? " mine"
                                             : answer == 1 ? " theirs"
                                                           : " back");
                    QTest::newRow(name.constData()) << driver << other << answer;
                }
            }
        }
    }
    // A and B change the same field of one record; B stores, then A stores: A is told, with the
    // value read, the value stored now and the value typed, and nothing is written until A
    // chooses; each choice leaves exactly the row it says.
    void shouldAskInsteadOfLosingAnUpdate()
    {
        QFETCH(QString, driver);
        QFETCH(Other, other);
        QFETCH(int, answer);
        const Desks desks(driver);
        KARDOVIA_QTEST_REQUIRE_DESKS(desks);
        const Desk mine(desks.db());
        QCOMPARE(mine.model->index(1, Name).data().toString(), QStringLiteral("Борис")); // read
        const QStringList before = desks.stored(2);

        if (other == Other::Connection) {
            const Desk theirs(desks.other());
            ModelFailure failure;
            QVERIFY2(theirs.store(2, {{Name, QStringLiteral("Их")}}, failure), qPrintable(failure.detail));
        } else {
            desks.otherRuns(other, QStringLiteral("UPDATE accounts SET name = 'Их' WHERE id = 2"));
        }
        QStringList theirs = before;
        theirs[Name] = QStringLiteral("Их");
        QCOMPARE(desks.stored(2), theirs);

        ModelFailure failure;
        const auto operation = [&](ModelFailure& failed) {
            return mine.store(2, {{Name, QStringLiteral("Мои")}, {Note, QStringLiteral("моя")}}, failed);
        };
        QVERIFY(!operation(failure));
        QCOMPARE(failure.kind, ModelFailure::Kind::Conflict);
        QVERIFY(failure.settlesConflict());
        QVERIFY(!failure.recordDeleted);
        QCOMPARE(failure.conflictKey.toLongLong(), 2);
        QCOMPARE(failure.conflictFields.size(), 1); // the note nobody else changed is no conflict
        const ModelFailure::ConflictField& field = failure.conflictFields.front();
        QCOMPARE(field.column, int(Name));
        QCOMPARE(field.name, QStringLiteral("name"));
        QCOMPARE(field.read.toString(), QStringLiteral("Борис"));
        QCOMPARE(field.stored.toString(), QStringLiteral("Их"));
        QCOMPARE(field.typed.toString(), QStringLiteral("Мои"));
        QCOMPARE(desks.stored(2), theirs); // nothing written, the note neither
        QVERIFY(mine.model->lastError().text().contains(QStringLiteral("«name»")));
        QCOMPARE(mine.model->index(1, Name).data().toString(), QStringLiteral("Борис"));

        QStringList mineStored = before;
        mineStored[Name] = QStringLiteral("Мои");
        mineStored[Note] = QStringLiteral("моя");
        switch (answer) {
        case 0:
            QVERIFY(mine.adapter->settleConflict(failure, ModelAdapter::ConflictChoice::KeepMine));
            QVERIFY2(operation(failure), qPrintable(failure.detail));
            QCOMPARE(desks.stored(2), mineStored);
            QCOMPARE(mine.model->index(1, Name).data().toString(), QStringLiteral("Мои"));
            break;
        case 1:
            QVERIFY(!mine.adapter->settleConflict(failure, ModelAdapter::ConflictChoice::KeepTheirs));
            QCOMPARE(desks.stored(2), theirs);
            QCOMPARE(mine.model->index(1, Name).data().toString(), QStringLiteral("Их"));
            // What this desk read now is theirs: its next change of the record is stored.
            QVERIFY2(operation(failure), qPrintable(failure.detail));
            QCOMPARE(desks.stored(2), mineStored);
            break;
        default:
            QCOMPARE(desks.stored(2), theirs);
            // Tried again unsettled, the change meets the same conflict.
            QVERIFY(!operation(failure));
            QCOMPARE(failure.kind, ModelFailure::Kind::Conflict);
            QCOMPARE(desks.stored(2), theirs);
            break;
        }
        QCOMPARE(desks.count(), 3);
    }

    void shouldTellADeletedRecordAndADeleteOfAChangedOne_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<Other>("other");
        QTest::addColumn<ModelAdapter::ConflictChoice>("choice");
        for (const QString& driver : kDrivers) {
            for (Other other : {Other::Connection, Other::Process}) {
                for (auto choice : {ModelAdapter::ConflictChoice::KeepMine, ModelAdapter::ConflictChoice::KeepTheirs}) {
                    const QByteArray name = driverName(driver) +
                                            (other == Other::Connection ? " connection" : " process") +
                                            (choice == ModelAdapter::ConflictChoice::KeepMine ? " mine" : " theirs");
                    QTest::newRow(name.constData()) << driver << other << choice;
                }
            }
        }
    }
    // Another desk deleted the record this desk changes: told as deleted, never revived.
    // Another desk changed the record this desk deletes: a conflict, settled as chosen.
    void shouldTellADeletedRecordAndADeleteOfAChangedOne()
    {
        QFETCH(QString, driver);
        QFETCH(Other, other);
        QFETCH(ModelAdapter::ConflictChoice, choice);
        const Desks desks(driver);
        KARDOVIA_QTEST_REQUIRE_DESKS(desks);
        const Desk mine(desks.db());
        QCOMPARE(mine.model->rowCount(), 3);

        desks.otherRuns(other, QStringLiteral("DELETE FROM accounts WHERE id = 1"));
        ModelFailure failure;
        QVERIFY(!mine.store(1, {{Name, QStringLiteral("Мои")}}, failure));
        QCOMPARE(failure.kind, ModelFailure::Kind::Conflict);
        QVERIFY(failure.recordDeleted);
        QVERIFY(!failure.settlesConflict());
        QVERIFY(failure.conflictFields.isEmpty());
        QVERIFY(desks.stored(1).isEmpty()); // not revived
        QCOMPARE(desks.count(), 2);
        // Nor by a view's edit, nor deleted twice.
        QVERIFY(!mine.model->setData(mine.model->index(0, Note), QStringLiteral("моя")));
        QVERIFY(!mine.adapter->removeRecord(0, failure));
        QCOMPARE(failure.kind, ModelFailure::Kind::Conflict);
        QVERIFY(failure.recordDeleted);
        QVERIFY(desks.stored(1).isEmpty());

        desks.otherRuns(other, QStringLiteral("UPDATE accounts SET amount = 0.1001 WHERE id = 2"));
        const QStringList changed = desks.stored(2);
        QVERIFY(!mine.adapter->removeRecord(1, failure));
        QCOMPARE(failure.kind, ModelFailure::Kind::Conflict);
        QVERIFY(failure.settlesConflict());
        QCOMPARE(failure.conflictFields.size(), 1);
        QCOMPARE(failure.conflictFields.front().column, int(Amount));
        // PostgreSQL's numeric as its text; SQLite holds a REAL.
        QCOMPARE(failure.conflictFields.front().read.toString(),
                 desks.postgres() ? QStringLiteral("0.1000") : QStringLiteral("0.1"));
        QCOMPARE(failure.conflictFields.front().stored.toString(), QStringLiteral("0.1001"));
        QVERIFY(!failure.conflictFields.front().typed.isValid());
        QCOMPARE(desks.stored(2), changed);
        QCOMPARE(desks.count(), 2);
        if (choice == ModelAdapter::ConflictChoice::KeepMine) {
            QVERIFY(mine.adapter->settleConflict(failure, choice));
            QVERIFY2(mine.adapter->removeRecord(1, failure), qPrintable(failure.detail));
            QVERIFY(desks.stored(2).isEmpty());
            QCOMPARE(desks.count(), 1);
        } else {
            QVERIFY(!mine.adapter->settleConflict(failure, choice));
            QCOMPARE(desks.stored(2), changed);
            QCOMPARE(mine.model->index(1, Amount).data().toString(), QStringLiteral("0.1001"));
        }
    }

    void shouldCheckEveryKindOfValueExactly_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("id");
        QTest::addColumn<QVariant>("typed");
        QTest::addColumn<QVariant>("typedAgain");
        QTest::addColumn<QString>("theirs"); // the other desk's value, as SQL
        for (const QString& driver : kDrivers) {
            const bool pg = driver == u"QPSQL";
            // The first store changes a value as read; the other desk then changes it least;
            // the second store meets the conflict.
            const auto row = [&](const char* name, int column, int id, const QVariant& typed, const QVariant& again,
                                 const QString& theirs) {
                QTest::newRow((driverName(driver) + ' ' + name).constData())
                    << driver << column << id << typed << again << theirs;
            };
            row("text", Name, 1, QStringLiteral("Анна!"), QStringLiteral("Анна?"), QStringLiteral("'Анна! '"));
            row("numeric", Amount, 1, QStringLiteral("1234567890.1233"), QStringLiteral("7"),
                QStringLiteral("1234567890.1232"));
            row("numeric fraction", Amount, 2, QStringLiteral("0.1002"), QStringLiteral("7"), QStringLiteral("0.1003"));
            // 2^53 + 3 and 2^53 + 4 are one double.
            row("bigint past 2^53", Big, 1, QVariant(kBig + 2), QVariant(qlonglong(1)), QString::number(kBig + 3));
            row("negative bigint", Big, 2, QVariant(-kBig - 2), QVariant(qlonglong(1)), QString::number(-kBig - 3));
            row("date", Born, 1, QDate(2024, 3, 1), QDate(2024, 3, 2), QStringLiteral("'2024-02-28'"));
            row("timestamp", Stamp, 1, QDateTime(QDate(2024, 3, 1), QTime(10, 0, 0, 500)),
                QDateTime(QDate(2024, 3, 1), QTime(10, 0, 0, 600)),
                pg ? QStringLiteral("stamp + interval '1 microsecond'") : QStringLiteral("'2024-03-01T10:00:00.5001'"));
            row("boolean", Active, 1, false, true, pg ? QStringLiteral("NOT active") : QStringLiteral("1"));
            row("bytes", Photo, 1, QByteArray("\x01", 1), QByteArray("\x02", 1),
                pg ? QStringLiteral("'\\x0101'::bytea") : QStringLiteral("x'0101'"));
            row("null read", Note, 1, QVariant(QMetaType::fromType<QString>()), QStringLiteral("другая"),
                QStringLiteral("''"));
            row("null stored", Note, 1, QStringLiteral("новая"), QStringLiteral("другая"), QStringLiteral("NULL"));
            row("null record", Note, 3, QStringLiteral("новая"), QStringLiteral("другая"), QStringLiteral("'новая '"));
        }
    }
    // Whatever the kind of value: a record nobody else changed is stored and deleted (no false
    // conflict, every field of a delete checked, the exact values read from the database among
    // them), and the least change of another desk is found.
    void shouldCheckEveryKindOfValueExactly()
    {
        QFETCH(QString, driver);
        QFETCH(int, column);
        QFETCH(int, id);
        QFETCH(QVariant, typed);
        QFETCH(QVariant, typedAgain);
        QFETCH(QString, theirs);
        const Desks desks(driver);
        KARDOVIA_QTEST_REQUIRE_DESKS(desks);
        const QString field =
            QStringList{"id", "name", "amount", "big", "born", "stamp", "active", "photo", "note"}[column];
        const Desk mine(desks.db());
        const int row = id - 1;
        ModelFailure failure;
        QVERIFY2(mine.store(id, {{column, typed}}, failure), qPrintable(failure.detail));
        QCOMPARE(desks.stored(id)[column] == QStringLiteral("NULL"), typed.isNull());

        desks.otherRuns(Other::Connection,
                        QStringLiteral("UPDATE accounts SET %1 = %2 WHERE id = %3").arg(field, theirs).arg(id));
        const QStringList stored = desks.stored(id);
        QVERIFY(!mine.store(id, {{column, typedAgain}}, failure));
        QCOMPARE(failure.kind, ModelFailure::Kind::Conflict);
        QCOMPARE(failure.conflictFields.size(), 1);
        QCOMPARE(failure.conflictFields.front().column, column);
        QCOMPARE(desks.stored(id), stored);

        // Theirs kept: the record read anew, and deleted with every field checked.
        QVERIFY(!mine.adapter->settleConflict(failure, ModelAdapter::ConflictChoice::KeepTheirs));
        QVERIFY2(mine.adapter->removeRecord(row, failure), qPrintable(failure.detail));
        QVERIFY(desks.stored(id).isEmpty());
        QCOMPARE(mine.model->rowCount(), 2);
    }

    void shouldDeleteARecordAsReadWithoutAFalseConflict_data()
    {
        QTest::addColumn<QString>("driver");
        for (const QString& driver : kDrivers) {
            QTest::newRow(driverName(driver).constData()) << driver;
        }
    }
    // Every record as the database holds it, NULLs, microseconds and 2^53 + 1 among them, is
    // deleted with every field checked: nothing another desk changed, nothing refused.
    void shouldDeleteARecordAsReadWithoutAFalseConflict()
    {
        QFETCH(QString, driver);
        const Desks desks(driver);
        KARDOVIA_QTEST_REQUIRE_DESKS(desks);
        const Desk mine(desks.db());
        ModelFailure failure;
        for (int id = 3; id >= 1; --id) {
            QVERIFY2(mine.adapter->removeRecord(id - 1, failure),
                     qPrintable(QStringLiteral("%1: %2").arg(id).arg(failure.detail)));
            QVERIFY(desks.stored(id).isEmpty());
        }
        QCOMPARE(desks.count(), 0);
        QCOMPARE(mine.model->rowCount(), 0);
    }

    void shouldCheckALongCell_data()
    {
        QTest::addColumn<QString>("driver");
        for (const QString& driver : kDrivers) {
            QTest::newRow(driverName(driver).constData()) << driver;
        }
    }
    // A cell longer than a window keeps: checked whole where an editor read it whole, and by the
    // start a view shows of it otherwise.
    void shouldCheckALongCell()
    {
        QFETCH(QString, driver);
        const Desks desks(driver);
        KARDOVIA_QTEST_REQUIRE_DESKS(desks);
        const QString tail = QString(1500, u'ж');
        desks.exec(QStringLiteral("UPDATE accounts SET note = '%1' WHERE id IN (1, 2)").arg(tail));
        const Desk mine(desks.db());
        QCOMPARE(mine.model->index(0, Note).data().toString().size(), 1001); // cut short for a view
        ModelFailure failure;

        // An editor's read is whole: a change past the part shown is found.
        QCOMPARE(mine.model->index(0, Note).data(Qt::EditRole).toString(), tail);
        desks.otherRuns(Other::Connection,
                        QStringLiteral("UPDATE accounts SET note = '%1' WHERE id = 1").arg(tail + QStringLiteral("!")));
        QVERIFY(!mine.model->setData(mine.model->index(0, Note), QStringLiteral("коротко")));
        QCOMPARE(desks.stored(1)[Note], tail + QStringLiteral("!"));
        QVERIFY(!mine.store(1, {{Note, QStringLiteral("коротко")}}, failure));
        QCOMPARE(failure.kind, ModelFailure::Kind::Conflict);

        // A delete checks the start shown: a change within it is found; the record unchanged is
        // deleted.
        desks.otherRuns(Other::Connection,
                        QStringLiteral("UPDATE accounts SET note = '%1' WHERE id = 2").arg(QStringLiteral("ё") + tail));
        QVERIFY(!mine.adapter->removeRecord(1, failure));
        QCOMPARE(failure.kind, ModelFailure::Kind::Conflict);
        QCOMPARE(failure.conflictFields.size(), 1);
        QCOMPARE(failure.conflictFields.front().column, int(Note));
        QCOMPARE(desks.count(), 3);
        QVERIFY(!mine.adapter->settleConflict(failure, ModelAdapter::ConflictChoice::KeepTheirs));
        QVERIFY2(mine.adapter->removeRecord(1, failure), qPrintable(failure.detail));
        QVERIFY(desks.stored(2).isEmpty());
    }

    void shouldCheckAViewsEdit_data()
    {
        QTest::addColumn<QString>("driver");
        for (const QString& driver : kDrivers) {
            QTest::newRow(driverName(driver).constData()) << driver;
        }
    }
    // A view's edit (setData()) is checked as the adapter's: refused where another desk changed
    // the field, the model still showing what it read; stored where the field is as read.
    void shouldCheckAViewsEdit()
    {
        QFETCH(QString, driver);
        const Desks desks(driver);
        KARDOVIA_QTEST_REQUIRE_DESKS(desks);
        const Desk mine(desks.db());
        QSignalSpy changed(mine.model.get(), &QAbstractItemModel::dataChanged);
        QVERIFY(mine.model->setData(mine.model->index(0, Name), QStringLiteral("Анна В.")));
        QCOMPARE(desks.stored(1)[Name], QStringLiteral("Анна В."));
        QCOMPARE(changed.size(), 1);

        desks.otherRuns(Other::Connection, QStringLiteral("UPDATE accounts SET name = 'Их' WHERE id = 1"));
        QVERIFY(!mine.model->setData(mine.model->index(0, Name), QStringLiteral("Мои")));
        QCOMPARE(desks.stored(1)[Name], QStringLiteral("Их"));
        QCOMPARE(mine.model->index(0, Name).data().toString(), QStringLiteral("Анна В."));
        QCOMPARE(changed.size(), 1);
        // Another field, as read, is stored.
        QVERIFY2(mine.model->setData(mine.model->index(0, Note), QStringLiteral("моя")),
                 qPrintable(mine.model->lastError().text()));
        QCOMPARE(desks.stored(1)[Note], QStringLiteral("моя"));
        QCOMPARE(desks.stored(1)[Name], QStringLiteral("Их"));
    }

    void shouldReadTheirsAnewWhereTheRecordMoved_data()
    {
        QTest::addColumn<QString>("driver");
        for (const QString& driver : kDrivers) {
            QTest::newRow(driverName(driver).constData()) << driver;
        }
    }
    // Ordered by the field another desk changed: theirs kept, the record stands where their value
    // puts it, and this desk's next change of it is stored.
    void shouldReadTheirsAnewWhereTheRecordMoved()
    {
        QFETCH(QString, driver);
        const Desks desks(driver);
        KARDOVIA_QTEST_REQUIRE_DESKS(desks);
        const Desk mine(desks.db());
        mine.model->setFilter(QStringLiteral("name IS NOT NULL"));
        mine.model->setSort(Name, Qt::AscendingOrder);
        QVERIFY(mine.model->select());
        QCOMPARE(mine.model->rowCount(), 2);
        QCOMPARE(mine.model->index(1, Name).data().toString(), QStringLiteral("Борис"));
        desks.otherRuns(Other::Connection, QStringLiteral("UPDATE accounts SET name = 'Аарон' WHERE id = 2"));
        ModelFailure failure;
        QVERIFY(!mine.adapter->updateRecord(1, {{Name, QStringLiteral("Вера")}}, failure));
        QCOMPARE(failure.kind, ModelFailure::Kind::Conflict);
        QVERIFY(!mine.adapter->settleConflict(failure, ModelAdapter::ConflictChoice::KeepTheirs));
        QCOMPARE(mine.model->rowOf(failure.conflictKey), 0);
        QCOMPARE(mine.model->index(0, Name).data().toString(), QStringLiteral("Аарон"));
        QVERIFY2(mine.adapter->updateRecord(0, {{Name, QStringLiteral("Вера")}}, failure), qPrintable(failure.detail));
        QCOMPARE(desks.stored(2)[Name], QStringLiteral("Вера"));
        QCOMPARE(mine.model->rowOf(failure.conflictKey), 1);
    }

    void shouldSettleARecordKeyedByATime_data()
    {
        QTest::addColumn<QString>("driver");
        for (const QString& driver : kDrivers) {
            QTest::newRow(driverName(driver).constData()) << driver;
        }
    }
    // A key a millisecond cannot hold (PostgreSQL's microseconds): theirs read anew, mine stored
    // over theirs, each on the one record the key names.
    void shouldSettleARecordKeyedByATime()
    {
        QFETCH(QString, driver);
        const Desks desks(driver);
        KARDOVIA_QTEST_REQUIRE_DESKS(desks);
        desks.exec(QStringLiteral("CREATE TABLE moments (at TIMESTAMP PRIMARY KEY, note TEXT)"));
        desks.exec(QStringLiteral("INSERT INTO moments VALUES ('2024-01-01 10:00:00.000001', 'one'), "
                                  "('2024-01-01 10:00:00.000002', 'two')"));
        KeyedTableModel model(nullptr, desks.db());
        QVERIFY(model.setTable(QStringLiteral("moments")) && model.select());
        const QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        KeyedTableAdapter adapter(&model);
        QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("two"));
        desks.otherRuns(Other::Connection,
                        QStringLiteral("UPDATE moments SET note = 'их' WHERE at = '2024-01-01 10:00:00.000002'"));
        ModelFailure failure;
        QVERIFY(!adapter.updateRecord(1, {{1, QStringLiteral("моя")}}, failure));
        QCOMPARE(failure.kind, ModelFailure::Kind::Conflict);
        QVERIFY(!adapter.settleConflict(failure, ModelAdapter::ConflictChoice::KeepTheirs));
        QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("их"));
        QVERIFY2(adapter.updateRecord(1, {{1, QStringLiteral("моя")}}, failure), qPrintable(failure.detail));
        QCOMPARE(desks.texts(QStringLiteral("SELECT note FROM moments ORDER BY at")),
                 (QStringList{QStringLiteral("one"), QStringLiteral("моя")}));
    }

    void shouldDeleteSeveralRecordsAllOrNone_data()
    {
        QTest::addColumn<QString>("driver");
        for (const QString& driver : kDrivers) {
            QTest::newRow(driverName(driver).constData()) << driver;
        }
    }
    // Records deleted together: one another desk changed keeps every one of them.
    void shouldDeleteSeveralRecordsAllOrNone()
    {
        QFETCH(QString, driver);
        const Desks desks(driver);
        KARDOVIA_QTEST_REQUIRE_DESKS(desks);
        const Desk mine(desks.db());
        desks.otherRuns(Other::Connection, QStringLiteral("UPDATE accounts SET note = 'их' WHERE id = 2"));
        QVERIFY(!mine.model->removeRows(0, 3));
        QCOMPARE(desks.count(), 3);
        QCOMPARE(mine.model->rowCount(), 3);
        QVERIFY(mine.model->lastError().text().contains(QStringLiteral("«note»")));
        ModelFailure failure;
        QVERIFY(!mine.adapter->removeRecord(1, failure));
        QVERIFY(!mine.adapter->settleConflict(failure, ModelAdapter::ConflictChoice::KeepTheirs));
        QVERIFY2(mine.model->removeRows(0, 3), qPrintable(mine.model->lastError().text()));
        QCOMPARE(desks.count(), 0);
    }

    void shouldAskAtOkForALiveChangeUnderTheDialog_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("answer");
        for (const QString& driver : kDrivers) {
            for (int answer : {int(MessageResult::Yes), int(MessageResult::No)}) {
                QTest::newRow((driverName(driver) + (answer == int(MessageResult::Yes) ? " Да" : " Нет")).constData())
                    << driver << answer;
            }
        }
    }
    // Following the table live, the navigator reads nothing anew under an open dialog: the
    // change another desk stores meanwhile is asked at ОК, and shows once settled.
    void shouldAskAtOkForALiveChangeUnderTheDialog()
    {
        QFETCH(QString, driver);
        QFETCH(int, answer);
        const Desks desks(driver);
        KARDOVIA_QTEST_REQUIRE_DESKS(desks);
        QSqlError error;
        QVERIFY2(installChangeTrigger(desks.db(), QStringLiteral("accounts"), &error), qPrintable(error.text()));
        const Desk mine(desks.db());
        QWidget form;
        auto* navigator = new ModelNavigator(&form);
        navigator->setAdapter(mine.adapter.get());
        QStringList asked;
        navigator->setMessageBoxFunction([&](QWidget*, const QString& text, MessageStyle style, const QString&) {
            if (style == MessageStyle::QuestionYesNoCancel) {
                asked << text;
                return MessageResult(answer);
            }
            return MessageResult::Ok;
        });
        form.show();
        QVERIFY(navigator->setLiveChanges(true));
        navigator->setCurrentRow(1);
        bool opened = false;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog == nullptr) {
                return;
            }
            opened = true;
            desks.otherRuns(Other::Connection, QStringLiteral("UPDATE accounts SET name = 'Их' WHERE id = 2"));
            QTest::qWait(1500); // time for the change to be noticed, and wait for the dialog
            dialog->findChild<QLineEdit*>(QStringLiteral("txtField_%1").arg(int(Name)))->setText(QStringLiteral("Мои"));
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdOKCancel_0")), Qt::LeftButton);
        });
        navigator->editRecord();
        QVERIFY(opened);
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.front().contains(QStringLiteral("«name»: было «Борис», теперь в базе «Их», у вас «Мои»")),
                 qPrintable(asked.front()));
        const QString kept = answer == int(MessageResult::Yes) ? QStringLiteral("Мои") : QStringLiteral("Их");
        QCOMPARE(desks.stored(2)[Name], kept);
        QTRY_COMPARE(mine.model->index(1, Name).data().toString(), kept);
        QCOMPARE(navigator->currentRow(), 1);
        navigator->setAdapter(nullptr);
    }

    void shouldAskThroughTheNavigator_data() { addAnswerRows(" dialog", " delete"); }
    // A form with a navigator: the other desk changes the record, this desk changes it in the
    // entry dialog, or deletes it: asked once, answered through the message box function, the
    // row left as the answer says, failed() told the conflict.
    void shouldAskThroughTheNavigator()
    {
        QFETCH(QString, driver);
        QFETCH(bool, removing);
        QFETCH(int, answer);
        const Desks desks(driver);
        KARDOVIA_QTEST_REQUIRE_DESKS(desks);
        const Desk mine(desks.db());
        QWidget form;
        auto* navigator = new ModelNavigator(&form);
        navigator->setAdapter(mine.adapter.get());
        struct Asked {
            QString text;
            MessageStyle style;
        };
        std::vector<Asked> asked;
        navigator->setMessageBoxFunction([&](QWidget*, const QString& text, MessageStyle style, const QString&) {
            if (style == MessageStyle::QuestionYesNoCancel) {
                asked.push_back({text, style});
                return MessageResult(answer);
            }
            return style == MessageStyle::QuestionYesNoDefaultNo ? MessageResult::Yes : MessageResult::Ok;
        });
        QSignalSpy failed(navigator, &ModelNavigator::failed);
        form.show();
        navigator->setCurrentRow(1);
        const QStringList before = desks.stored(2);
        desks.otherRuns(Other::Connection, QStringLiteral("UPDATE accounts SET name = 'Их' WHERE id = 2"));
        QStringList theirs = before;
        theirs[Name] = QStringLiteral("Их");

        bool stillOpen = false;
        QString typed;
        bool opened = false;
        if (removing) {
            QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("cmdDelete")), Qt::LeftButton);
        } else {
            QTimer::singleShot(0, [&] {
                QWidget* dialog = QApplication::activeModalWidget();
                if (dialog == nullptr) {
                    return;
                }
                opened = true;
                dialog->findChild<QLineEdit*>(QStringLiteral("txtField_%1").arg(int(Name)))
                    ->setText(QStringLiteral("Мои"));
                QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cmdOKCancel_0")), Qt::LeftButton);
                if (QApplication::activeModalWidget() == dialog) {
                    stillOpen = true;
                    typed = dialog->findChild<QLineEdit*>(QStringLiteral("txtField_%1").arg(int(Name)))->text();
                    dialog->close();
                }
            });
            QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("cmdEdit")), Qt::LeftButton);
            QVERIFY(opened);
        }
        QCOMPARE(asked.size(), std::size_t(1));
        QVERIFY2(asked.front().text.contains(QStringLiteral("№ 2")), qPrintable(asked.front().text));
        QVERIFY2(asked.front().text.contains(removing ? QStringLiteral("«name»: было «Борис», теперь в базе «Их»")
                                                      : QStringLiteral("«name»: было «Борис», теперь в базе «Их», у "
                                                                       "вас «Мои»")),
                 qPrintable(asked.front().text));
        QCOMPARE(failed.size(), 1);
        const auto told = failed.front().front().value<ModelFailure>();
        QCOMPARE(told.kind, ModelFailure::Kind::Conflict);
        QCOMPARE(told.operation, removing ? ModelFailure::Operation::Delete : ModelFailure::Operation::Edit);
        QCOMPARE(told.conflictFields.size(), 1);

        QStringList mineStored = before;
        mineStored[Name] = QStringLiteral("Мои");
        switch (MessageResult(answer)) {
        case MessageResult::Yes:
            if (removing) {
                QVERIFY(desks.stored(2).isEmpty());
                QCOMPARE(mine.model->rowCount(), 2);
            } else {
                QCOMPARE(desks.stored(2), mineStored);
                QVERIFY(!stillOpen);
            }
            break;
        case MessageResult::No:
            QCOMPARE(desks.stored(2), theirs);
            QVERIFY(!stillOpen);
            QCOMPARE(mine.model->index(1, Name).data().toString(), QStringLiteral("Их")); // read anew
            QCOMPARE(navigator->currentRow(), 1);
            break;
        default:
            QCOMPARE(desks.stored(2), theirs);
            if (!removing) {
                QVERIFY(stillOpen); // the dialog kept what was typed
                QCOMPARE(typed, QStringLiteral("Мои"));
            }
            QCOMPARE(mine.model->rowCount(), 3);
            break;
        }
        QCOMPARE(desks.count(), removing && answer == int(MessageResult::Yes) ? 2 : 3);
        navigator->setAdapter(nullptr);
    }

    void shouldAskAboutAGridsOwnChange_data() { addAnswerRows(" cell edited", " row deleted"); }
    // A grid beside the navigator edits a cell, or deletes a row, of a record the other desk
    // changed: refused by the model, then asked by the navigator once control returns to the
    // event loop; Да stores the grid's value over theirs (deletes the record), Нет and Отмена
    // leave theirs, shown.
    void shouldAskAboutAGridsOwnChange()
    {
        QFETCH(QString, driver);
        QFETCH(bool, removing);
        QFETCH(int, answer);
        const Desks desks(driver);
        KARDOVIA_QTEST_REQUIRE_DESKS(desks);
        const Desk mine(desks.db());
        QWidget form;
        auto* navigator = new ModelNavigator(&form);
        navigator->setAdapter(mine.adapter.get());
        auto* grid = new QTableView(&form);
        grid->setModel(mine.model.get());
        QStringList asked;
        navigator->setMessageBoxFunction([&](QWidget*, const QString& text, MessageStyle style, const QString&) {
            if (style == MessageStyle::QuestionYesNoCancel) {
                asked << text;
                return MessageResult(answer);
            }
            return MessageResult::Ok;
        });
        QSignalSpy failed(navigator, &ModelNavigator::failed);
        form.show();
        const QStringList before = desks.stored(2);
        desks.otherRuns(Other::Connection, QStringLiteral("UPDATE accounts SET name = 'Их' WHERE id = 2"));
        QStringList theirs = before;
        theirs[Name] = QStringLiteral("Их");

        if (removing) {
            QVERIFY(!grid->model()->removeRows(1, 1));
        } else {
            QVERIFY(!grid->model()->setData(grid->model()->index(1, Name), QStringLiteral("Мои")));
        }
        QCOMPARE(desks.stored(2), theirs);
        QTRY_COMPARE(asked.size(), 1);
        QVERIFY2(asked.front().contains(QStringLiteral("«name»: было «Борис», теперь в базе «Их»")),
                 qPrintable(asked.front()));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.front().front().value<ModelFailure>().operation,
                 removing ? ModelFailure::Operation::Delete : ModelFailure::Operation::Edit);

        QStringList mineStored = before;
        mineStored[Name] = QStringLiteral("Мои");
        if (answer == int(MessageResult::Yes)) {
            if (removing) {
                QVERIFY(desks.stored(2).isEmpty());
                QCOMPARE(mine.model->rowCount(), 2);
            } else {
                QCOMPARE(desks.stored(2), mineStored);
                QCOMPARE(mine.model->index(1, Name).data().toString(), QStringLiteral("Мои"));
            }
        } else {
            QCOMPARE(desks.stored(2), theirs);
            QCOMPARE(mine.model->rowCount(), 3);
            if (answer == int(MessageResult::No)) {
                QCOMPARE(mine.model->index(1, Name).data().toString(), QStringLiteral("Их")); // read anew
            }
        }
        QCOMPARE(asked.size(), 1);
        navigator->setAdapter(nullptr);
    }
};

QTEST_MAIN(KeyedConflictTest)
#include "KeyedConflictTest.moc"
