// SqlTableAdapter when the connection under it is lost: the session ended by the server
// (pg_terminate_backend), ended in the middle of a save, and the server stopped and started
// again, with changes pending. Whatever was pending stays, reconnect() puts it back, and the
// next save stores each change exactly once (an audit trigger counts the statements that
// reached the table) with nothing else changed, as read through a connection of its own.
#include <kardovia/SqlTableAdapter.h>

#include "support/PostgresServer.h"
#include "support/PostgresServerControl.h"

#include <QAbstractItemModelTester>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTest>

#include <memory>

using kardovia::ModelAdapter;
using kardovia::ModelFailure;
using kardovia::SqlTableAdapter;
using kardovia::test::PostgresServerControl;
using kardovia::test::PostgresTestSchema;
using Kind = ModelFailure::Kind;
using RowState = ModelAdapter::RowState;
using Strategy = QSqlTableModel::EditStrategy;

Q_DECLARE_METATYPE(QSqlTableModel::EditStrategy)

namespace {

constexpr int idColumn = 0;
constexpr int surnameColumn = 1;
constexpr int phoneColumn = 2;
constexpr int weightColumn = 3;

// How the connection is lost.
enum class Loss {
    SessionEnded,       // pg_terminate_backend on the model's session, before the save
    SessionEndedInSave, // the session ends itself in the middle of the save
    ServerRestarted,    // the server stopped before the save and started after it failed
};

const QStringList original = {
    QStringLiteral("1|Антонов|555-01|80.5|1"),
    QStringLiteral("2|Борисов|555-02|72|1"),
    QStringLiteral("3|Волков|555-03|NULL|NULL"),
};

} // namespace

Q_DECLARE_METATYPE(Loss)

class SqlReconnectTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void init();
    void cleanup();

    void shouldStoreEveryPendingChangeOnceAfterReconnecting_data();
    void shouldStoreEveryPendingChangeOnceAfterReconnecting();
    void shouldStoreWhatAViewTypedOnceAfterReconnecting_data();
    void shouldStoreWhatAViewTypedOnceAfterReconnecting();
    void shouldLeaveTheModelAsItWasWhenAnOperationFindsTheSessionGone_data();
    void shouldLeaveTheModelAsItWasWhenAnOperationFindsTheSessionGone();
    void shouldKeepAChangeMadeWhileDisconnected();
    void shouldTellAConflictWhenAChangedRecordIsGoneMeanwhile();
    void shouldTellTheConnectionAsItIsNowWhenTriedAgain();
    void shouldTellNoConnectionUnderTheStrategiesThatStoreAtOnce_data();
    void shouldTellNoConnectionUnderTheStrategiesThatStoreAtOnce();

  private:
    // A model of contacts over the schema's first connection, sorted by its key descending (so
    // that a model selected anew without its sort shows another order), its surname column
    // headed "Фамилия", under a model tester.
    std::unique_ptr<QSqlTableModel> model(Strategy strategy);
    void run(const QStringList& statements);
    QStringList stored(const QString& table = QStringLiteral("contacts"));
    // The statements that reached contacts, in order: "UPDATE 1", "INSERT 4", ...
    QStringList audited();
    // Ends the model's session from the reading connection, and waits until it is gone.
    void endSession();
    void reopenReader();

    std::unique_ptr<PostgresTestSchema> schema_;
    QSqlDatabase reader_;
};

void SqlReconnectTest::init()
{
    schema_ = std::make_unique<PostgresTestSchema>();
    KARDOVIA_QTEST_REQUIRE_POSTGRES(*schema_);
    reader_ = schema_->openConnection(QStringLiteral("reader"));
    QVERIFY2(reader_.isOpen(), qPrintable(reader_.lastError().text()));
    run({
        QStringLiteral("CREATE TABLE organizations (id INTEGER PRIMARY KEY, name TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE contacts (id SERIAL PRIMARY KEY, surname TEXT NOT NULL, phone TEXT UNIQUE,"
                       " weight DOUBLE PRECISION, organization INTEGER REFERENCES organizations(id))"),
        QStringLiteral("INSERT INTO organizations (id, name) VALUES (1, 'Рассвет'), (2, 'Закат')"),
        QStringLiteral("INSERT INTO contacts (id, surname, phone, weight, organization) VALUES"
                       " (1, 'Антонов', '555-01', 80.5, 1), (2, 'Борисов', '555-02', 72, 1),"
                       " (3, 'Волков', '555-03', NULL, NULL)"),
        QStringLiteral("SELECT setval(pg_get_serial_sequence('contacts', 'id'), 3)"),
        QStringLiteral("CREATE TABLE audit (at SERIAL, op TEXT, id INTEGER)"),
        QStringLiteral("CREATE FUNCTION audited() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                       " INSERT INTO audit (op, id) VALUES (TG_OP, CASE WHEN TG_OP = 'DELETE' THEN OLD.id"
                       " ELSE NEW.id END); RETURN NULL; END $$"),
        QStringLiteral("CREATE TRIGGER audited AFTER INSERT OR UPDATE OR DELETE ON contacts"
                       " FOR EACH ROW EXECUTE FUNCTION audited()"),
    });
}

void SqlReconnectTest::cleanup()
{
    reader_ = QSqlDatabase();
    schema_.reset();
}

std::unique_ptr<QSqlTableModel> SqlReconnectTest::model(Strategy strategy)
{
    auto model = std::make_unique<QSqlTableModel>(nullptr, schema_->database());
    model->setTable(QStringLiteral("contacts"));
    model->setEditStrategy(strategy);
    model->setSort(idColumn, Qt::DescendingOrder);
    if (!model->select()) {
        qWarning() << "select failed:" << model->lastError().text();
    }
    model->setHeaderData(surnameColumn, Qt::Horizontal, QStringLiteral("Фамилия"));
    new QAbstractItemModelTester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal, model.get());
    return model;
}

void SqlReconnectTest::run(const QStringList& statements)
{
    QSqlQuery query(reader_);
    for (const QString& statement : statements) {
        QVERIFY2(query.exec(statement), qPrintable(statement + QStringLiteral(": ") + query.lastError().text()));
    }
}

QStringList SqlReconnectTest::stored(const QString& table)
{
    QStringList lines;
    QSqlQuery query(reader_);
    if (!query.exec(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table))) {
        return {QStringLiteral("error: ") + query.lastError().text()};
    }
    while (query.next()) {
        QStringList fields;
        for (int field = 0; field < query.record().count(); ++field) {
            fields.append(query.isNull(field) ? QStringLiteral("NULL") : query.value(field).toString());
        }
        lines.append(fields.join(QLatin1Char('|')));
    }
    return lines;
}

QStringList SqlReconnectTest::audited()
{
    QStringList lines;
    QSqlQuery query(reader_);
    if (!query.exec(QStringLiteral("SELECT op, id FROM audit ORDER BY at"))) {
        return {QStringLiteral("error: ") + query.lastError().text()};
    }
    while (query.next()) {
        lines.append(query.value(0).toString() + QLatin1Char(' ') + query.value(1).toString());
    }
    return lines;
}

void SqlReconnectTest::endSession()
{
    QSqlQuery pid(schema_->database());
    QVERIFY(pid.exec(QStringLiteral("SELECT pg_backend_pid()")) && pid.next());
    QSqlQuery end(reader_);
    // With a timeout, the call waits until the session is gone.
    QVERIFY2(end.exec(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(pid.value(0).toInt())) &&
                 end.next() && end.value(0).toBool(),
             qPrintable(end.lastError().text()));
}

void SqlReconnectTest::reopenReader()
{
    reader_.close();
    QVERIFY2(reader_.open(), qPrintable(reader_.lastError().text()));
}

void SqlReconnectTest::shouldStoreEveryPendingChangeOnceAfterReconnecting_data()
{
    QTest::addColumn<Loss>("loss");
    QTest::newRow("session ended") << Loss::SessionEnded;
    QTest::newRow("session ended in the save") << Loss::SessionEndedInSave;
    QTest::newRow("server restarted") << Loss::ServerRestarted;
}

void SqlReconnectTest::shouldStoreEveryPendingChangeOnceAfterReconnecting()
{
    QFETCH(Loss, loss);
    std::unique_ptr<PostgresServerControl> server;
    if (loss == Loss::ServerRestarted) {
        server = std::make_unique<PostgresServerControl>(reader_);
        if (!server->available()) {
            QSKIP(qPrintable(server->unavailable()));
        }
    }
    if (loss == Loss::SessionEndedInSave) {
        // The first delete ever tried ends its own session: after the two updates before it
        // were sent, inside the save's transaction.
        run({QStringLiteral("CREATE SEQUENCE deletes"),
             QStringLiteral("CREATE FUNCTION end_session_once() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                            " IF nextval('deletes') = 1 THEN PERFORM pg_terminate_backend(pg_backend_pid()); END IF;"
                            " RETURN OLD; END $$"),
             QStringLiteral("CREATE TRIGGER end_session BEFORE DELETE ON contacts"
                            " FOR EACH ROW EXECUTE FUNCTION end_session_once()")});
    }
    auto table = model(QSqlTableModel::OnManualSubmit);
    SqlTableAdapter adapter(table.get());
    // Rows by key descending: 3 Волков, 2 Борисов, 1 Антонов.
    ModelFailure failure;
    QVERIFY(adapter.updateRecord(0, {{weightColumn, 90.0}}, failure));                        // Волков
    QVERIFY(adapter.updateRecord(1, {{surnameColumn, QStringLiteral("Борисова")}}, failure)); // Борисов
    QVERIFY(adapter.removeRecord(2, failure));                                                // Антонов
    QCOMPARE(
        adapter.insertRecord(3, {QVariant(), QStringLiteral("Дьяков"), QStringLiteral("555-04"), 64.25, 2}, failure),
        3);
    const QVariant addedKey = adapter.keyOf(3);
    const QList<RowState> pending = {RowState::Changed, RowState::Changed, RowState::Removed, RowState::Inserted};
    const auto checkPending = [&] {
        QCOMPARE(table->rowCount(), 4);
        for (int row = 0; row < 4; ++row) {
            QCOMPARE(adapter.rowState(row), pending[row]);
        }
        QVERIFY(adapter.hasPendingChanges());
        QCOMPARE(table->index(0, weightColumn).data().toDouble(), 90.0);
        QCOMPARE(table->index(1, surnameColumn).data().toString(), QStringLiteral("Борисова"));
        QCOMPARE(table->index(2, surnameColumn).data().toString(), QStringLiteral("Антонов"));
        QCOMPARE(table->index(3, surnameColumn).data().toString(), QStringLiteral("Дьяков"));
        QCOMPARE(table->index(3, phoneColumn).data().toString(), QStringLiteral("555-04"));
        QCOMPARE(adapter.rowOf(addedKey), 3);
    };

    QString error;
    switch (loss) {
    case Loss::SessionEnded: endSession(); break;
    case Loss::SessionEndedInSave: break;
    case Loss::ServerRestarted: QVERIFY2(server->stop(error), qPrintable(error)); break;
    }
    QVERIFY(!adapter.submitAll(failure));
    QCOMPARE(failure.kind, Kind::ConnectionLost);
    checkPending();
    // Not reconnected, a retry fails the same way and loses nothing.
    QVERIFY(!adapter.submitAll(failure));
    QCOMPARE(failure.kind, Kind::ConnectionLost);
    checkPending();

    if (loss == Loss::ServerRestarted) {
        // No server to reconnect to yet: the changes still wait.
        QVERIFY(!adapter.reconnect(failure));
        QCOMPARE(failure.kind, Kind::ConnectionLost);
        checkPending();
        QVERIFY2(server->start(error), qPrintable(error));
        reopenReader();
    }
    QCOMPARE(stored(), original);
    QCOMPARE(audited(), QStringList());

    // As the navigator offers it: through the adapter it was given.
    QVERIFY2(static_cast<ModelAdapter&>(adapter).reconnect(failure), qPrintable(failure.detail));
    checkPending();
    // Shown as before: its sort, its headers.
    QCOMPARE(table->index(0, idColumn).data().toInt(), 3);
    QCOMPARE(table->headerData(surnameColumn, Qt::Horizontal).toString(), QStringLiteral("Фамилия"));
    QCOMPARE(stored(), original);

    QVERIFY2(adapter.submitAll(failure), qPrintable(failure.detail));
    QVERIFY(!adapter.hasPendingChanges());
    QCOMPARE(audited(), (QStringList{QStringLiteral("UPDATE 3"), QStringLiteral("UPDATE 2"), QStringLiteral("DELETE 1"),
                                     QStringLiteral("INSERT 4")}));
    QCOMPARE(stored(), (QStringList{QStringLiteral("2|Борисова|555-02|72|1"), QStringLiteral("3|Волков|555-03|90|NULL"),
                                    QStringLiteral("4|Дьяков|555-04|64.25|2")}));
    QCOMPARE(stored(QStringLiteral("organizations")),
             (QStringList{QStringLiteral("1|Рассвет"), QStringLiteral("2|Закат")}));
    const int added = adapter.rowOf(addedKey);
    QCOMPARE(added, 0);
    QCOMPARE(table->index(added, surnameColumn).data().toString(), QStringLiteral("Дьяков"));
    QCOMPARE(adapter.lastInsertedKey().toInt(), 4);
}

void SqlReconnectTest::shouldStoreWhatAViewTypedOnceAfterReconnecting_data()
{
    QTest::addColumn<Strategy>("strategy");
    QTest::newRow("OnFieldChange") << QSqlTableModel::OnFieldChange;
    QTest::newRow("OnRowChange") << QSqlTableModel::OnRowChange;
}

void SqlReconnectTest::shouldStoreWhatAViewTypedOnceAfterReconnecting()
{
    QFETCH(Strategy, strategy);
    auto table = model(strategy);
    SqlTableAdapter adapter(table.get());
    ModelFailure failure;
    // A phone stored through the model first prepares its statement for phones on the session.
    QVERIFY(table->setData(table->index(0, phoneColumn), QStringLiteral("555-33")));
    QVERIFY2(adapter.leaveRow(0, failure), qPrintable(failure.detail));
    QCOMPARE(audited(), QStringList{QStringLiteral("UPDATE 3")});

    endSession();
    // A view writes into the model; under OnFieldChange the write itself fails to store.
    QCOMPARE(table->setData(table->index(1, phoneColumn), QStringLiteral("555-22")),
             strategy == QSqlTableModel::OnRowChange);
    QVERIFY(!adapter.leaveRow(1, failure));
    QCOMPARE(failure.kind, Kind::ConnectionLost);
    QCOMPARE(table->index(1, phoneColumn).data().toString(), QStringLiteral("555-22"));
    QCOMPARE(adapter.rowState(1), RowState::Changed);

    QVERIFY2(adapter.reconnect(failure), qPrintable(failure.detail));
    QCOMPARE(table->index(1, phoneColumn).data().toString(), QStringLiteral("555-22"));
    QCOMPARE(table->index(1, idColumn).data().toInt(), 2);
    QVERIFY2(adapter.leaveRow(1, failure), qPrintable(failure.detail));
    QVERIFY(!adapter.hasPendingChanges());
    QCOMPARE(audited(), (QStringList{QStringLiteral("UPDATE 3"), QStringLiteral("UPDATE 2")}));
    QCOMPARE(stored(), (QStringList{original[0], QStringLiteral("2|Борисов|555-22|72|1"),
                                    QStringLiteral("3|Волков|555-33|NULL|NULL")}));

    // The model's own statements work on the new session: an edit, a delete and an add of the
    // adapter, the new record found by its key among the audit trigger's own sequence values.
    QVERIFY2(adapter.updateRecord(2, {{phoneColumn, QStringLiteral("555-11")}}, failure), qPrintable(failure.detail));
    QVERIFY2(adapter.removeRecord(0, failure), qPrintable(failure.detail));
    const int added = adapter.insertRecord(2, {QVariant(), QStringLiteral("Дьяков")}, failure);
    QVERIFY2(added >= 0, qPrintable(failure.detail));
    QCOMPARE(table->index(added, surnameColumn).data().toString(), QStringLiteral("Дьяков"));
    QCOMPARE(adapter.lastInsertedKey().toInt(), 4);
    QCOMPARE(audited(), (QStringList{QStringLiteral("UPDATE 3"), QStringLiteral("UPDATE 2"), QStringLiteral("UPDATE 1"),
                                     QStringLiteral("DELETE 3"), QStringLiteral("INSERT 4")}));
}

void SqlReconnectTest::shouldLeaveTheModelAsItWasWhenAnOperationFindsTheSessionGone_data()
{
    shouldStoreWhatAViewTypedOnceAfterReconnecting_data();
}

void SqlReconnectTest::shouldLeaveTheModelAsItWasWhenAnOperationFindsTheSessionGone()
{
    QFETCH(Strategy, strategy);
    auto table = model(strategy);
    SqlTableAdapter adapter(table.get());
    endSession();
    // Each fails as a lost connection and leaves the model as it was, for the caller to make
    // it again once reconnected.
    ModelFailure failure;
    QCOMPARE(adapter.insertRecord(3, {QVariant(), QStringLiteral("Дьяков")}, failure), -1);
    QCOMPARE(failure.kind, Kind::ConnectionLost);
    QVERIFY(!adapter.updateRecord(0, {{weightColumn, 90.0}}, failure));
    QCOMPARE(failure.kind, Kind::ConnectionLost);
    QVERIFY(!adapter.removeRecord(2, failure));
    QCOMPARE(failure.kind, Kind::ConnectionLost);
    QCOMPARE(table->rowCount(), 3);
    QVERIFY(!adapter.hasPendingChanges());
    QVERIFY(table->index(0, weightColumn).data().isNull());
    QCOMPARE(adapter.rowState(2), RowState::Stored);

    QVERIFY2(adapter.reconnect(failure), qPrintable(failure.detail));
    const int added = adapter.insertRecord(3, {QVariant(), QStringLiteral("Дьяков")}, failure);
    QVERIFY2(added >= 0, qPrintable(failure.detail));
    QCOMPARE(table->index(added, surnameColumn).data().toString(), QStringLiteral("Дьяков"));
    QVERIFY2(adapter.updateRecord(adapter.rowOf(3), {{weightColumn, 90.0}}, failure), qPrintable(failure.detail));
    QVERIFY2(adapter.removeRecord(adapter.rowOf(1), failure), qPrintable(failure.detail));
    QCOMPARE(audited(),
             (QStringList{QStringLiteral("INSERT 4"), QStringLiteral("UPDATE 3"), QStringLiteral("DELETE 1")}));
    QCOMPARE(stored(), (QStringList{original[1], QStringLiteral("3|Волков|555-03|90|NULL"),
                                    QStringLiteral("4|Дьяков|NULL|NULL|NULL")}));
}

void SqlReconnectTest::shouldKeepAChangeMadeWhileDisconnected()
{
    auto table = model(QSqlTableModel::OnManualSubmit);
    SqlTableAdapter adapter(table.get());
    ModelFailure failure;
    QVERIFY(adapter.updateRecord(0, {{weightColumn, 90.0}}, failure));
    endSession();
    QVERIFY(!adapter.submitAll(failure));
    QCOMPARE(failure.kind, Kind::ConnectionLost);
    // The user goes on while the connection is down; reconnecting keeps that too.
    QVERIFY(adapter.updateRecord(2, {{phoneColumn, QStringLiteral("555-11")}}, failure));
    QVERIFY(adapter.reconnect(failure));
    QCOMPARE(adapter.rowState(0), RowState::Changed);
    QCOMPARE(adapter.rowState(2), RowState::Changed);
    QVERIFY(adapter.submitAll(failure));
    QCOMPARE(audited(), (QStringList{QStringLiteral("UPDATE 3"), QStringLiteral("UPDATE 1")}));
    QCOMPARE(stored(), (QStringList{QStringLiteral("1|Антонов|555-11|80.5|1"), original[1],
                                    QStringLiteral("3|Волков|555-03|90|NULL")}));
}

void SqlReconnectTest::shouldTellAConflictWhenAChangedRecordIsGoneMeanwhile()
{
    auto table = model(QSqlTableModel::OnManualSubmit);
    SqlTableAdapter adapter(table.get());
    ModelFailure failure;
    QVERIFY(adapter.updateRecord(0, {{weightColumn, 90.0}}, failure)); // Волков
    QVERIFY(adapter.updateRecord(1, {{weightColumn, 73.0}}, failure)); // Борисов
    endSession();
    run({QStringLiteral("DELETE FROM contacts WHERE id = 2")});

    QVERIFY(!adapter.reconnect(failure));
    QCOMPARE(failure.kind, Kind::Conflict);
    // The other change is back and is stored.
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(adapter.rowState(0), RowState::Changed);
    QCOMPARE(adapter.rowState(1), RowState::Stored);
    QVERIFY(adapter.submitAll(failure));
    QCOMPARE(stored(), (QStringList{original[0], QStringLiteral("3|Волков|555-03|90|NULL")}));
}

// Each try after the session ended tells what holds now: no connection, not the server's words
// from when it ended, which only the first failure heard; a failed reconnect tells its own.
void SqlReconnectTest::shouldTellTheConnectionAsItIsNowWhenTriedAgain()
{
    auto table = model(QSqlTableModel::OnManualSubmit);
    SqlTableAdapter adapter(table.get());
    ModelFailure failure;
    QVERIFY(adapter.updateRecord(0, {{weightColumn, 90.0}}, failure));
    endSession();
    QVERIFY(!adapter.submitAll(failure));
    QCOMPARE(failure.kind, Kind::ConnectionLost);
    QVERIFY2(failure.detail.startsWith(QStringLiteral("FATAL:  terminating connection")), qPrintable(failure.detail));
    QVERIFY2(!failure.detail.endsWith(QStringLiteral("()")), qPrintable(failure.detail));

    const QString noConnection = QStringLiteral("Нет соединения с базой данных");
    QVERIFY(!adapter.submitAll(failure));
    QCOMPARE(failure.kind, Kind::ConnectionLost);
    QCOMPARE(failure.detail, noConnection);

    PostgresServerControl server(reader_);
    if (!server.available()) {
        return; // the rest needs the test command's own server
    }
    QString error;
    QVERIFY2(server.stop(error), qPrintable(error));
    QVERIFY(!adapter.reconnect(failure));
    QCOMPARE(failure.kind, Kind::ConnectionLost);
    QVERIFY2(failure.detail.contains(QStringLiteral("failed")), qPrintable(failure.detail));
    QVERIFY(!adapter.submitAll(failure));
    QCOMPARE(failure.detail, noConnection);
    QVERIFY2(server.start(error), qPrintable(error));
    reopenReader();
    QVERIFY2(adapter.reconnect(failure), qPrintable(failure.detail));
    QVERIFY2(adapter.submitAll(failure), qPrintable(failure.detail));
    QCOMPARE(stored()[2], QStringLiteral("3|Волков|555-03|90|NULL"));
}

void SqlReconnectTest::shouldTellNoConnectionUnderTheStrategiesThatStoreAtOnce_data()
{
    shouldStoreWhatAViewTypedOnceAfterReconnecting_data();
}

// Whatever finds the session gone, every time, says there is no connection; none says nothing.
void SqlReconnectTest::shouldTellNoConnectionUnderTheStrategiesThatStoreAtOnce()
{
    QFETCH(Strategy, strategy);
    auto table = model(strategy);
    SqlTableAdapter adapter(table.get());
    endSession();
    const QString noConnection = QStringLiteral("Нет соединения с базой данных");
    const auto check = [&](const char* what, const ModelFailure& failure) {
        QVERIFY2(failure.kind == Kind::ConnectionLost, what);
        QVERIFY2(failure.detail == noConnection,
                 qPrintable(QLatin1String(what) + QLatin1String(": ") + failure.detail));
    };
    ModelFailure failure;
    QVERIFY(!adapter.updateRecord(0, {{weightColumn, 90.0}}, failure));
    check("update", failure);
    QVERIFY(!adapter.updateRecord(0, {{weightColumn, 91.0}}, failure));
    check("update again", failure);
    QVERIFY(!adapter.removeRecord(1, failure));
    check("delete", failure);
    QCOMPARE(adapter.insertRecord(3, {QVariant(), QStringLiteral("Дьяков")}, failure), -1);
    check("add", failure);
    (void)table->setData(table->index(1, phoneColumn), QStringLiteral("555-22"));
    QVERIFY(!adapter.leaveRow(1, failure));
    check("a view's edit", failure);
}

QTEST_GUILESS_MAIN(SqlReconnectTest)
#include "SqlReconnectTest.moc"
