// SqlTableAdapter over a real SQLite file and a PostgreSQL server, in each edit strategy: what
// it stores and when, what a refusal leaves (read back through a connection of its own), and
// how a record is found again after the model is selected anew. A case that runs over both
// drivers names the driver first in its row's tag.
#include <kardovia/SqlTableAdapter.h>

#include "support/PostgresServer.h"

#include <QAbstractItemModelTester>
#include <QIdentityProxyModel>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using kardovia::ModelAdapter;
using kardovia::ModelFailure;
using kardovia::SqlTableAdapter;
using kardovia::test::PostgresTestSchema;
using Kind = ModelFailure::Kind;
using RowState = ModelAdapter::RowState;
using Strategy = QSqlTableModel::EditStrategy;

// Puts the edit strategy among the meta types, so that QTest::addColumn and QFETCH can carry it in
// a data row. It has to stand at global scope and before the first use of the type there.
Q_DECLARE_METATYPE(QSqlTableModel::EditStrategy)

namespace {

// Columns of contacts.
constexpr int idColumn = 0;
// These positions follow the column order of CREATE TABLE in schemaOf. A column added in the
// middle there shifts them, and with them the value lists given to insertRecord.
constexpr int surnameColumn = 1;
constexpr int phoneColumn = 2;
constexpr int weightColumn = 3;
constexpr int organizationColumn = 4;

// A case doesn't choose this itself: init reads it from the start of the data row's tag.
enum class Driver { SQLite, PostgreSQL };

// The same tables in each: a key the database generates (SQLite's INTEGER PRIMARY KEY,
// PostgreSQL's serial, set past the keys given here), eight-byte reals.
QStringList schemaOf(Driver driver)
{
    // Selects the two type words put into %1 and %2 below; the rest of the schema is the same text
    // for both drivers.
    const bool sqlite = driver == Driver::SQLite;
    // Order matters: contacts refers to organizations, so that table and its rows come first. The
    // data is chosen for the refusals: organization 1 is held by contacts 1 and 2 and can't be
    // deleted, each phone is taken, and contact 3 has NULLs in weight and organization.
    QStringList statements = {
        QStringLiteral("CREATE TABLE organizations (id INTEGER PRIMARY KEY, name TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE contacts (id %1 PRIMARY KEY, surname TEXT NOT NULL, phone TEXT UNIQUE, weight %2,"
                       " organization INTEGER REFERENCES organizations(id))")
            .arg(sqlite ? QStringLiteral("INTEGER") : QStringLiteral("SERIAL"),
                 sqlite ? QStringLiteral("REAL") : QStringLiteral("DOUBLE PRECISION")),
        QStringLiteral("INSERT INTO organizations (id, name) VALUES (1, 'Рассвет'), (2, 'Закат')"),
        QStringLiteral("INSERT INTO contacts (id, surname, phone, weight, organization) VALUES"
                       " (1, 'Антонов', '555-01', 80.5, 1), (2, 'Борисов', '555-02', 72, 1),"
                       " (3, 'Волков', '555-03', NULL, NULL)"),
    };
    return statements;
}

// What each driver says of the refusals the cases provoke: the field or constraint named, the
// native code, and a pattern the driver's own words match.
struct Refusal {
    // Empty where the driver's message names neither a column nor a constraint, as with SQLite's
    // foreign keys.
    QString field;
    // Compared as text, because PostgreSQL's SQLSTATE is a string of five characters while
    // SQLite's extended result code is a number.
    QString code;
    // A regular expression, searched for anywhere in the driver's message unless it is anchored,
    // so dots meant literally are escaped.
    QString detail;
};
// Filled by position in refusalsOf; a member moved here has to move in both initialisers.
struct Refusals {
    Refusal phoneTaken;      // UNIQUE
    Refusal surnameMissing;  // NOT NULL
    Refusal stillReferenced; // a foreign key, checked by the statement
    QString deferredDetail;  // a deferred foreign key, checked by the commit
};

// The tables are function-local statics, built on first use and kept until the program ends, so
// the returned reference may be held by a case.
const Refusals& refusalsOf(Driver driver)
{
    // SQLite names table and column in its UNIQUE and NOT NULL messages but nothing in its foreign
    // key message, hence the empty field in the third entry and the pattern anchored at both ends.
    static const Refusals sqlite = {
        {QStringLiteral("phone"), QStringLiteral("2067"), QStringLiteral("UNIQUE constraint failed: contacts\\.phone")},
        {QStringLiteral("surname"), QStringLiteral("1299"),
         QStringLiteral("NOT NULL constraint failed: contacts\\.surname")},
        {QString(), QStringLiteral("787"), QStringLiteral("^FOREIGN KEY constraint failed$")},
        QStringLiteral("^FOREIGN KEY constraint failed$"),
    };
    // PostgreSQL names the constraint for unique and foreign keys, and the column for NOT NULL.
    // The schema gives its constraints no names, so these are the ones the server forms from
    // table, column and suffix: renaming contacts or its phone column changes them.
    static const Refusals postgres = {
        {QStringLiteral("contacts_phone_key"), QStringLiteral("23505"),
         QStringLiteral("duplicate key value violates unique constraint \"contacts_phone_key\"")},
        {QStringLiteral("surname"), QStringLiteral("23502"), QStringLiteral("null value in column \"surname\"")},
        {QStringLiteral("contacts_organization_fkey"), QStringLiteral("23503"),
         QStringLiteral("violates foreign key constraint \"contacts_organization_fkey\"")},
        QStringLiteral("violates foreign key constraint \"notes_contact_fkey\""),
    };
    return driver == Driver::SQLite ? sqlite : postgres;
}

// A view of the table without its key column, as forms often show it.
class WithoutKeyColumn : public QSortFilterProxyModel {
  protected:
    // With source column 0 dropped, the rest move one to the left: surname is view column 0, phone
    // 1 and weight 2. An adapter over this view has to translate numbers both ways.
    bool filterAcceptsColumn(int column, const QModelIndex& /*parent*/) const override { return column != idColumn; }
};

// Whether the driver's words match `pattern`.
bool says(const QString& detail, const QString& pattern)
{
    return QRegularExpression(pattern).match(detail).hasMatch();
}

// The name goes into the row tags, after the driver, so that a failing row can be told from the
// log and run by itself.
QString strategyName(Strategy strategy)
{
    switch (strategy) {
    case QSqlTableModel::OnFieldChange: return QStringLiteral("OnFieldChange");
    case QSqlTableModel::OnRowChange: return QStringLiteral("OnRowChange");
    case QSqlTableModel::OnManualSubmit: return QStringLiteral("OnManualSubmit");
    }
    // Reached for a value outside the three enumerators; the switch has no default, so a compiler
    // can warn when one is added.
    return {};
}

} // namespace

// Each case works with two connections to the same database. The model and its adapter use
// connection_; run and stored use reader_. What a case reads back is therefore what was committed,
// not what the model shows or what an open transaction holds.
class SqlTableAdapterTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Qt Test calls this before every data row of a case and cleanup after it, so each row starts
    // with the fresh tables of schemaOf and nothing carries over between strategies.
    void init();
    void cleanup();

    // Qt Test pairs a case with the slot of the same name ending in _data. Cases that need just
    // the driver or the strategy forward to drivers() or strategies(); this one has a column of
    // its own.
    void shouldAddARecord_data();
    void shouldAddARecord();
    // Six rows: two drivers times three strategies.
    void shouldEditSeveralFieldsAsOne_data() { strategies(); }
    void shouldEditSeveralFieldsAsOne();
    void shouldStoreNoFieldWhenALaterOneIsRefused_data() { strategies(); }
    void shouldStoreNoFieldWhenALaterOneIsRefused();
    void shouldDeleteARecord_data() { strategies(); }
    void shouldDeleteARecord();
    void shouldRevertEveryPendingChange_data() { drivers(); }
    void shouldRevertEveryPendingChange();
    void shouldStoreAViewsEditOnLeavingTheRow_data() { strategies(); }
    void shouldStoreAViewsEditOnLeavingTheRow();
    void shouldKeepTypedValuesWhenLeavingFails_data();
    void shouldKeepTypedValuesWhenLeavingFails();
    void shouldNotTakeAnotherRowsRefusalForSuccess_data() { drivers(); }
    void shouldNotTakeAnotherRowsRefusalForSuccess();

    void shouldRefuseAUniqueViolationOnAdd_data() { strategies(); }
    void shouldRefuseAUniqueViolationOnAdd();
    void shouldRefuseANotNullViolationOnEdit_data() { strategies(); }
    void shouldRefuseANotNullViolationOnEdit();
    void shouldRefuseAForeignKeyViolationOnDelete_data() { strategies(); }
    void shouldRefuseAForeignKeyViolationOnDelete();
    void shouldStoreEveryChangeOnceWhenARetryFollowsAFailure_data() { drivers(); }
    void shouldStoreEveryChangeOnceWhenARetryFollowsAFailure();
    void shouldKeepPendingChangesWhenTheCommitFails_data() { drivers(); }
    void shouldKeepPendingChangesWhenTheCommitFails();
    void shouldTellAConflictWhenTheRecordVanished_data() { drivers(); }
    void shouldTellAConflictWhenTheRecordVanished();
    // Without a _data slot there is no row tag, and init then takes SQLite. The case depends on
    // that: it locks the database with a SQLite statement.
    void shouldTellAConflictWhenTheDatabaseIsLocked();

    void shouldFindRecordsAgainBeyondTheFirstFetch();
    void shouldFindAnAddedRecordByItsGeneratedKey_data() { drivers(); }
    void shouldFindAnAddedRecordByItsGeneratedKey();
    void shouldKeepTheKeyOfTheLastStoredInsertWhenALaterOneIsDeleted_data();
    void shouldKeepTheKeyOfTheLastStoredInsertWhenALaterOneIsDeleted();
    void shouldNameRecordsOfATableWithoutAKeyByEveryValue_data() { drivers(); }
    void shouldNameRecordsOfATableWithoutAKeyByEveryValue();
    void shouldGiveTheColumnsFieldTypes_data() { drivers(); }
    void shouldGiveTheColumnsFieldTypes();
    void shouldMapRowsThroughAChainOfProxies_data() { drivers(); }
    void shouldMapRowsThroughAChainOfProxies();
    void shouldMapColumnsOfAViewWithoutTheKey_data() { strategies(); }
    void shouldMapColumnsOfAViewWithoutTheKey();

    // Runs over SQLite alone, since a database in memory is what shows whether the connection was
    // closed.
    void shouldReconnectWithoutClosingAConnectionThatAnswers();
    void shouldKeepChangesWhileTheTableCannotBeSelected_data() { drivers(); }
    void shouldKeepChangesWhileTheTableCannotBeSelected();

  private:
    void strategies();
    // Rows that run a case once over each driver.
    void drivers();
    // Valid once init has set driver_ for the current row.
    [[nodiscard]] const Refusals& refusals() const { return refusalsOf(driver_); }
    // Where a case adds records with keys of its own, a PostgreSQL sequence goes on after them.
    void keysGivenUpTo(int key);
    // The key the database gives a record after `failed` inserts were rolled back, where it
    // would give `key` had none been tried: a PostgreSQL sequence keeps going past the values
    // rolled-back inserts took.
    [[nodiscard]] int keyAfterFailedInserts(int key, int failed) const
    {
        // With key 4 and one failed insert, PostgreSQL gives 5. SQLite gives 4 again, because it
        // takes the largest key in the table plus one and the rollback removed the failed record.
        return driver_ == Driver::PostgreSQL ? key + failed : key;
    }
    // A model of `table` under `strategy`, selected, sorted by its key, and checked by a model
    // tester (which fetches every row) unless `fetchedAsSelected`.
    std::unique_ptr<QSqlTableModel> model(Strategy strategy, const QString& table = QStringLiteral("contacts"),
                                          bool fetchedAsSelected = false);
    // Runs statements on the reading connection, each one required to succeed.
    void run(const QStringList& statements);
    // The table as stored, read through a connection other than the model's, in key order:
    // one "field|field|..." line per record.
    QStringList stored(const QString& table = QStringLiteral("contacts"));
    int rowWithKey(QSqlTableModel& table, qlonglong key);

    Driver driver_ = Driver::SQLite;
    // Set for PostgreSQL rows and null otherwise; cleanup decides by it which kind of database to
    // take down.
    std::unique_ptr<PostgresTestSchema> postgres_;
    // Holds the SQLite file, so it has to outlive both connections to it.
    std::unique_ptr<QTemporaryDir> folder_;
    // Connections are kept by name, not as QSqlDatabase objects: a handle still alive in cleanup
    // would count as a use of the connection when removeDatabase is called.
    QString connection_;
    QString reader_;
    // Counts the SQLite databases opened, to give every row connection names not used before.
    int opened_ = 0;
};

// The driver has no column: it travels in the tag, and the case itself fetches the strategy alone.
void SqlTableAdapterTest::strategies()
{
    QTest::addColumn<Strategy>("strategy");
    for (const char* driver : {"SQLite", "PostgreSQL"}) {
        for (Strategy strategy :
             {QSqlTableModel::OnFieldChange, QSqlTableModel::OnRowChange, QSqlTableModel::OnManualSubmit}) {
            // Gives tags such as "PostgreSQL OnRowChange". The driver must stay first, since init
            // tests the beginning of the tag.
            QTest::addRow("%s %s", driver, qPrintable(strategyName(strategy))) << strategy;
        }
    }
}

void SqlTableAdapterTest::drivers()
{
    // Qt Test refuses rows in a table without columns, so there is one that no case fetches.
    QTest::addColumn<int>("unused");
    QTest::newRow("SQLite") << 0;
    QTest::newRow("PostgreSQL") << 0;
}

void SqlTableAdapterTest::init()
{
    const char* tag = QTest::currentDataTag();
    // The tag is null for a case without data rows, and the null test has to come before
    // QByteArray looks at it. Any tag that doesn't begin with "PostgreSQL" means SQLite.
    driver_ = tag != nullptr && QByteArray(tag).startsWith("PostgreSQL") ? Driver::PostgreSQL : Driver::SQLite;
    if (driver_ == Driver::PostgreSQL) {
        postgres_ = std::make_unique<PostgresTestSchema>();
        KARDOVIA_QTEST_REQUIRE_POSTGRES(*postgres_);
        // The model works on the schema object's own connection; the reader below is a second one,
        // so that it doesn't see uncommitted changes.
        connection_ = postgres_->database().connectionName();
        QSqlDatabase reader = postgres_->openConnection(QStringLiteral("reader"));
        QVERIFY2(reader.isOpen(), qPrintable(reader.lastError().text()));
        reader_ = reader.connectionName();
        // Needs reader_ set, as run sends its statements through that connection.
        run(schemaOf(driver_));
        // The three contacts were inserted with keys of their own, which leaves the serial's
        // sequence untouched. Without this step the first generated key would be 1 and collide
        // with a stored record.
        keysGivenUpTo(3);
        return;
    }
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    // A file, not a database in memory: the latter belongs to one connection, and the reader would
    // see an empty database.
    const QString file = folder_->filePath(QStringLiteral("contacts.sqlite"));
    ++opened_;
    connection_ = QStringLiteral("model%1").arg(opened_);
    reader_ = QStringLiteral("reader%1").arg(opened_);
    // Both connections get the same options. Each QSqlDatabase handle ends with its turn of the
    // loop, while the registered connection stays open under its name.
    for (const QString& name : {connection_, reader_}) {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(file);
        // Has to be set before open. With no waiting, a statement that meets a lock fails at once,
        // so the locked case doesn't sit through the driver's default timeout.
        database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        QVERIFY(database.open());
        QSqlQuery pragma(database);
        // SQLite leaves foreign keys unchecked by default, and the setting belongs to the
        // connection, not to the file. Without it on the model's connection, deleting a referenced
        // organization would succeed.
        QVERIFY(pragma.exec(QStringLiteral("PRAGMA foreign_keys = ON")));
    }
    run(schemaOf(driver_));
}

void SqlTableAdapterTest::cleanup()
{
    // The models and adapters of a case are its local variables and are gone by now, so no query
    // of theirs is open on these connections.
    if (postgres_) {
        // Besides releasing the schema object this leaves the pointer null; otherwise a later
        // SQLite row would take this branch and keep its connections.
        postgres_.reset();
        return;
    }
    for (const QString& name : {connection_, reader_}) {
        // The false asks for the handle without opening the connection if it is closed. The
        // temporary handle ends with this statement, before removeDatabase, which warns about a
        // connection still in use.
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    // After the connections are closed: some platforms don't delete a file that is still open.
    folder_.reset();
}

std::unique_ptr<QSqlTableModel> SqlTableAdapterTest::model(Strategy strategy, const QString& table,
                                                           bool fetchedAsSelected)
{
    // Bound to connection_, never to the reader, so that a store by the model and the check by
    // stored() go through different connections.
    auto model = std::make_unique<QSqlTableModel>(nullptr, QSqlDatabase::database(connection_));
    model->setTable(table);
    model->setEditStrategy(strategy);
    // setSort only notes the order and select applies it. Sorting by key is what lets the cases
    // name rows by number: with keys 1 to 3, key n is at row n - 1.
    model->setSort(idColumn, Qt::AscendingOrder);
    if (!model->select()) {
        // Only a warning, since a function that returns a value can't use QVERIFY; the case then
        // fails at its first comparison with the rows it expects.
        qWarning() << "select failed:" << model->lastError().text();
    }
    // Whatever the adapter does to the model, the model keeps to Qt's rules for its signals.
    if (!fetchedAsSelected) {
        // The model is both the object checked and the tester's parent, so the tester is deleted
        // with it. In Fatal mode a wrong signal or index aborts the whole run at the place where
        // it happened.
        new QAbstractItemModelTester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal, model.get());
    }
    return model;
}

void SqlTableAdapterTest::keysGivenUpTo(int key)
{
    if (driver_ == Driver::PostgreSQL) {
        // After setval with 3 the sequence next gives 4. SQLite needs no such step, as it derives
        // the next key from the largest one stored.
        run({QStringLiteral("SELECT setval(pg_get_serial_sequence('contacts', 'id'), %1)").arg(key)});
    }
}

void SqlTableAdapterTest::run(const QStringList& statements)
{
    // A model already selected doesn't notice these statements; it shows the old rows until its
    // next select. Several cases depend on this to change data behind the model's back.
    QSqlQuery query(QSqlDatabase::database(reader_));
    for (const QString& statement : statements) {
        // On failure QVERIFY2 marks the case failed and returns from run, not from the caller,
        // which goes on with its next line.
        QVERIFY2(query.exec(statement), qPrintable(statement + QStringLiteral(": ") + query.lastError().text()));
    }
}

QStringList SqlTableAdapterTest::stored(const QString& table)
{
    QStringList lines;
    QSqlQuery query(QSqlDatabase::database(reader_));
    // SELECT * gives the columns in table order, which fixes the order of fields in a line. The
    // table must have a column named id.
    if (!query.exec(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table))) {
        // The error is returned as a line, so the comparison in the case fails and prints the
        // database's message.
        return {QStringLiteral("error: ") + query.lastError().text()};
    }
    while (query.next()) {
        QStringList fields;
        for (int field = 0; field < query.record().count(); ++field) {
            // NULL is written out because toString would turn it into an empty string, the same as
            // an empty text. Reals appear in their shortest form: 80.5 as "80.5", but 72 and 81.0
            // as "72" and "81".
            fields.append(query.isNull(field) ? QStringLiteral("NULL") : query.value(field).toString());
        }
        lines.append(fields.join(QLatin1Char('|')));
    }
    return lines;
}

int SqlTableAdapterTest::rowWithKey(QSqlTableModel& table, qlonglong key)
{
    for (int row = 0; row < table.rowCount(); ++row) {
        if (table.index(row, idColumn).data().toLongLong() == key) {
            return row;
        }
    }
    return -1;
}

// The contacts of schemaOf as stored() prints them; index n is also the row of that record in a
// freshly selected model. Cases that expect nothing stored compare with this list.
const QStringList original = {
    QStringLiteral("1|Антонов|555-01|80.5|1"),
    QStringLiteral("2|Борисов|555-02|72|1"),
    QStringLiteral("3|Волков|555-03|NULL|NULL"),
};

void SqlTableAdapterTest::shouldAddARecord_data()
{
    QTest::addColumn<Strategy>("strategy");
    // The key left out, or given as a null number: either way the database gives it.
    QTest::addColumn<QVariant>("key");
    // Twelve rows: each driver and strategy once with the key left out and once with it null.
    for (const char* driver : {"SQLite", "PostgreSQL"}) {
        for (Strategy strategy :
             {QSqlTableModel::OnFieldChange, QSqlTableModel::OnRowChange, QSqlTableModel::OnManualSubmit}) {
            QTest::addRow("%s %s", driver, qPrintable(strategyName(strategy))) << strategy << QVariant();
            // A null number is a valid QVariant with a type but no value, unlike the invalid
            // QVariant() of the row above. An adapter that asked just for validity would send it
            // as NULL, which PostgreSQL's primary key refuses.
            QTest::addRow("%s %s null key", driver, qPrintable(strategyName(strategy)))
                << strategy << QVariant(QMetaType::fromType<qlonglong>());
        }
    }
}

void SqlTableAdapterTest::shouldAddARecord()
{
    QFETCH(Strategy, strategy);
    QFETCH(QVariant, key);
    auto table = model(strategy);
    // Declared after the model, so destroyed before it; the other cases keep this order too.
    SqlTableAdapter adapter(table.get());
    const bool manual = strategy == QSqlTableModel::OnManualSubmit;
    // Changes are held back under OnManualSubmit; under the other two strategies a successful call
    // means the record is already stored.
    QCOMPARE(adapter.holdsChanges(), manual);

    ModelFailure failure;
    // Row 3 is the end of the three records. The return value is the row where the new record now
    // stands, or -1 on refusal.
    const int row =
        adapter.insertRecord(3, {key, QStringLiteral("Дьяков"), QStringLiteral("555-04"), 64.25, 2}, failure);
    QVERIFY2(row == 3, qPrintable(QStringLiteral("row %1, detail: %2").arg(row).arg(failure.detail)));
    QCOMPARE(table->index(row, surnameColumn).data().toString(), QStringLiteral("Дьяков"));
    const QString added = QStringLiteral("4|Дьяков|555-04|64.25|2");
    // While pending, the record is in the model but not in the database, and there is no last
    // inserted key, because no insert has run.
    if (manual) {
        QCOMPARE(adapter.rowState(row), RowState::Inserted);
        QVERIFY(adapter.hasPendingChanges());
        QCOMPARE(stored(), original);
        QVERIFY(!adapter.lastInsertedKey().isValid());
        QVERIFY(adapter.submitAll(failure));
    }
    QCOMPARE(stored(), original + QStringList{added});
    QVERIFY(!adapter.hasPendingChanges());
    QCOMPARE(adapter.lastInsertedKey().toLongLong(), 4);
    // The store may have selected the model anew, so the row is looked up by key and not taken
    // from before. Key 4 sorts last, which is row 3.
    const int found = adapter.rowOf(adapter.lastInsertedKey());
    QCOMPARE(found, 3);
    QCOMPARE(adapter.rowState(found), RowState::Stored);
    QCOMPARE(table->index(found, idColumn).data().toLongLong(), 4);
}

void SqlTableAdapterTest::shouldEditSeveralFieldsAsOne()
{
    QFETCH(Strategy, strategy);
    auto table = model(strategy);
    SqlTableAdapter adapter(table.get());
    ModelFailure failure;
    // Both fields go in one call. Under OnFieldChange two plain setData calls would make two
    // statements, each stored by itself.
    QVERIFY(adapter.updateRecord(
        1, {{surnameColumn, QStringLiteral("Борисова")}, {phoneColumn, QStringLiteral("555-22")}}, failure));
    // The model shows the new values at once, whether or not they are stored yet.
    QCOMPARE(table->index(1, surnameColumn).data().toString(), QStringLiteral("Борисова"));
    QCOMPARE(table->index(1, phoneColumn).data().toString(), QStringLiteral("555-22"));
    const QStringList edited = {original[0], QStringLiteral("2|Борисова|555-22|72|1"), original[2]};
    if (strategy == QSqlTableModel::OnManualSubmit) {
        QCOMPARE(adapter.rowState(1), RowState::Changed);
        QCOMPARE(adapter.rowState(0), RowState::Stored);
        QCOMPARE(stored(), original);
        QVERIFY(adapter.submitAll(failure));
    }
    QCOMPARE(stored(), edited);
    QVERIFY(!adapter.hasPendingChanges());
    QCOMPARE(adapter.rowState(1), RowState::Stored);
    // Whatever the adapter does to have several fields stored together, the strategy the model was
    // given has to be in force afterwards.
    QCOMPARE(table->editStrategy(), strategy);
}

void SqlTableAdapterTest::shouldStoreNoFieldWhenALaterOneIsRefused()
{
    QFETCH(Strategy, strategy);
    auto table = model(strategy);
    SqlTableAdapter adapter(table.get());
    const bool manual = strategy == QSqlTableModel::OnManualSubmit;
    // The surname comes first and is valid; the phone after it is taken.
    const QMap<int, QVariant> changes = {{surnameColumn, QStringLiteral("Борисова")},
                                         {phoneColumn, QStringLiteral("555-01")}};
    ModelFailure failure;
    // Under OnManualSubmit the edit is merely noted, so it succeeds and the refusal comes from
    // submitAll. Otherwise updateRecord stores at once and fails itself. From here on the same
    // failure is expected of both paths.
    QCOMPARE(adapter.updateRecord(1, changes, failure), manual);
    if (manual) {
        QVERIFY(!adapter.submitAll(failure));
    }
    QCOMPARE(failure.kind, Kind::Constraint);
    QCOMPARE(failure.field, refusals().phoneTaken.field);
    QCOMPARE(stored(), original);
    // A refused immediate edit is taken back in the model as well, including the surname, which by
    // itself would have been accepted. Under OnManualSubmit it stays pending.
    if (!manual) {
        QCOMPARE(table->index(1, surnameColumn).data().toString(), QStringLiteral("Борисов"));
        QVERIFY(!adapter.hasPendingChanges());
    }
}

void SqlTableAdapterTest::shouldDeleteARecord()
{
    QFETCH(Strategy, strategy);
    auto table = model(strategy);
    SqlTableAdapter adapter(table.get());
    ModelFailure failure;
    // Contact 1 can be deleted because nothing in the basic schema refers to contacts.
    QVERIFY(adapter.removeRecord(0, failure));
    const QStringList rest = {original[1], original[2]};
    if (strategy == QSqlTableModel::OnManualSubmit) {
        // Shown as deleted until stored.
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(adapter.rowState(0), RowState::Removed);
        QCOMPARE(table->index(0, surnameColumn).data().toString(), QStringLiteral("Антонов"));
        QCOMPARE(stored(), original);
        QVERIFY(adapter.submitAll(failure));
    }
    QCOMPARE(stored(), rest);
    // No blank row left behind.
    QCOMPARE(table->rowCount(), 2);
    // Contact 2 has moved up to row 0. QSqlTableModel by itself keeps a deleted row in place,
    // blank, until its next select, so both the count and this value matter.
    QCOMPARE(table->index(0, surnameColumn).data().toString(), QStringLiteral("Борисов"));
    QCOMPARE(adapter.rowState(0), RowState::Stored);
    QVERIFY(!adapter.hasPendingChanges());
}

void SqlTableAdapterTest::shouldRevertEveryPendingChange()
{
    auto table = model(QSqlTableModel::OnManualSubmit);
    SqlTableAdapter adapter(table.get());
    ModelFailure failure;
    // One change of each kind, on different rows: an edit on row 0, a deletion on row 1 and a new
    // record at row 3.
    QVERIFY(adapter.updateRecord(0, {{surnameColumn, QStringLiteral("Антонова")}}, failure));
    QVERIFY(adapter.removeRecord(1, failure));
    QCOMPARE(adapter.insertRecord(3, {QVariant(), QStringLiteral("Дьяков")}, failure), 3);
    QVERIFY(adapter.hasPendingChanges());

    adapter.revertAll();
    QVERIFY(!adapter.hasPendingChanges());
    // Three again: the new record is gone and the deleted one is back as stored.
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->index(0, surnameColumn).data().toString(), QStringLiteral("Антонов"));
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(adapter.rowState(row), RowState::Stored);
    }
    // With nothing pending, submitAll succeeds and leaves the table as it was, which shows that no
    // change survived the revert unseen.
    QVERIFY(adapter.submitAll(failure));
    QCOMPARE(stored(), original);
}

void SqlTableAdapterTest::shouldStoreAViewsEditOnLeavingTheRow()
{
    QFETCH(Strategy, strategy);
    auto table = model(strategy);
    SqlTableAdapter adapter(table.get());
    // A view writes straight into the model.
    QVERIFY(table->setData(table->index(2, phoneColumn), QStringLiteral("555-33")));
    ModelFailure failure;
    // What is left to do differs: under OnFieldChange setData has stored the value already, under
    // OnRowChange this call stores it, and under OnManualSubmit the call succeeds and the value
    // stays pending until submitAll.
    QVERIFY(adapter.leaveRow(2, failure));
    const QStringList edited = {original[0], original[1], QStringLiteral("3|Волков|555-33|NULL|NULL")};
    if (strategy == QSqlTableModel::OnManualSubmit) {
        QCOMPARE(stored(), original);
        QCOMPARE(adapter.rowState(2), RowState::Changed);
        QVERIFY(adapter.submitAll(failure));
    }
    QCOMPARE(stored(), edited);
    QVERIFY(!adapter.hasPendingChanges());
}

// OnManualSubmit has no row here, because leaving a row stores nothing under it and so meets no
// refusal from the database.
void SqlTableAdapterTest::shouldKeepTypedValuesWhenLeavingFails_data()
{
    QTest::addColumn<Strategy>("strategy");
    for (const char* driver : {"SQLite", "PostgreSQL"}) {
        QTest::addRow("%s OnFieldChange", driver) << QSqlTableModel::OnFieldChange;
        QTest::addRow("%s OnRowChange", driver) << QSqlTableModel::OnRowChange;
    }
}

void SqlTableAdapterTest::shouldKeepTypedValuesWhenLeavingFails()
{
    QFETCH(Strategy, strategy);
    auto table = model(strategy);
    SqlTableAdapter adapter(table.get());
    // Under OnFieldChange the view's write itself fails; either way the value stays as typed.
    const bool written = table->setData(table->index(2, phoneColumn), QStringLiteral("555-01"));
    // OnRowChange accepts the value into its cache without asking the database, so there the
    // refusal first shows in leaveRow.
    QCOMPARE(written, strategy == QSqlTableModel::OnRowChange);
    ModelFailure failure;
    // Has to fail under both strategies and with the same details, even though under OnFieldChange
    // the database refused the value earlier, in a call the adapter didn't make.
    QVERIFY(!adapter.leaveRow(2, failure));
    QCOMPARE(failure.kind, Kind::Constraint);
    QCOMPARE(failure.field, refusals().phoneTaken.field);
    QCOMPARE(failure.nativeCode, refusals().phoneTaken.code);
    QVERIFY2(says(failure.detail, refusals().phoneTaken.detail), qPrintable(failure.detail));
    // Unlike a refused updateRecord, a refused leaveRow doesn't take the value back: the user can
    // correct what was typed, and the row still counts as changed.
    QCOMPARE(table->index(2, phoneColumn).data().toString(), QStringLiteral("555-01"));
    QCOMPARE(adapter.rowState(2), RowState::Changed);
    QVERIFY(adapter.hasPendingChanges());
    QCOMPARE(stored(), original);

    // Reverted, the model shows what is stored; typed again and fixed, it is stored.
    adapter.revertAll();
    QCOMPARE(table->index(2, phoneColumn).data().toString(), QStringLiteral("555-03"));
    QVERIFY(!adapter.hasPendingChanges());
    // The result isn't checked here; leaveRow on the next line decides whether the value is
    // stored.
    table->setData(table->index(2, phoneColumn), QStringLiteral("555-33"));
    QVERIFY(adapter.leaveRow(2, failure));
    QCOMPARE(stored().at(2), QStringLiteral("3|Волков|555-33|NULL|NULL"));
}

void SqlTableAdapterTest::shouldNotTakeAnotherRowsRefusalForSuccess()
{
    auto table = model(QSqlTableModel::OnRowChange);
    SqlTableAdapter adapter(table.get());
    // Row 2 dirty with a value the database refuses: the model then refuses setData on row 1
    // with no error of its own.
    QVERIFY(table->setData(table->index(2, phoneColumn), QStringLiteral("555-01")));
    QVERIFY(!table->setData(table->index(1, surnameColumn), QStringLiteral("Борисова")));
    // This is the trap for the adapter: setData returned false while lastError is empty, so an
    // empty lastError can't be taken to mean that the edit went through.
    QVERIFY(!table->lastError().isValid());

    ModelFailure failure;
    // The failure describes row 2, the row that blocks, and so names the phone, although this call
    // changes just a surname.
    QVERIFY(!adapter.updateRecord(1, {{surnameColumn, QStringLiteral("Борисова")}}, failure));
    QCOMPARE(failure.kind, Kind::Constraint);
    QCOMPARE(failure.field, refusals().phoneTaken.field);
    QCOMPARE(table->index(1, surnameColumn).data().toString(), QStringLiteral("Борисов"));
    QCOMPARE(stored(), original);
    // Adding and deleting are blocked in the same way while row 2 can't be stored. The rows and
    // the table must be as before, with no half-made record in the model.
    QCOMPARE(adapter.insertRecord(3, {QVariant(), QStringLiteral("Дьяков")}, failure), -1);
    QVERIFY(!adapter.removeRecord(0, failure));
    QCOMPARE(stored(), original);
    QCOMPARE(table->rowCount(), 3);

    // With the pending row fixed, the edit stores it first and then itself.
    table->setData(table->index(2, phoneColumn), QStringLiteral("555-33"));
    QVERIFY(adapter.updateRecord(1, {{surnameColumn, QStringLiteral("Борисова")}}, failure));
    QCOMPARE(stored(), (QStringList{original[0], QStringLiteral("2|Борисова|555-02|72|1"),
                                    QStringLiteral("3|Волков|555-33|NULL|NULL")}));
}

void SqlTableAdapterTest::shouldRefuseAUniqueViolationOnAdd()
{
    QFETCH(Strategy, strategy);
    auto table = model(strategy);
    SqlTableAdapter adapter(table.get());
    // Shorter than the table has columns: weight and organization are left out and end up as NULL.
    const QList<QVariant> values = {QVariant(), QStringLiteral("Дьяков"), QStringLiteral("555-02")};
    ModelFailure failure;
    const bool manual = strategy == QSqlTableModel::OnManualSubmit;
    const int row = adapter.insertRecord(3, values, failure);
    if (manual) {
        QCOMPARE(row, 3);
        QVERIFY(!adapter.submitAll(failure));
        // The row in the adapter's model that holds the refused record, so a form can lead the
        // user to it.
        QCOMPARE(adapter.failedRow(), 3);
    } else {
        QCOMPARE(row, -1);
    }
    QCOMPARE(failure.kind, Kind::Constraint);
    QCOMPARE(failure.field, refusals().phoneTaken.field);
    QCOMPARE(failure.nativeCode, refusals().phoneTaken.code);
    QVERIFY2(says(failure.detail, refusals().phoneTaken.detail), qPrintable(failure.detail));
    QCOMPARE(stored(), original);
    if (!manual) {
        // Nothing added to the model either.
        QCOMPARE(table->rowCount(), 3);
        QVERIFY(!adapter.hasPendingChanges());
        return;
    }
    // Kept pending as typed; fixed, a retry stores it once.
    QCOMPARE(adapter.rowState(3), RowState::Inserted);
    QCOMPARE(table->index(3, phoneColumn).data().toString(), QStringLiteral("555-02"));
    // Changes a record that isn't stored yet. The corrected phone has to become part of the one
    // insert, not a second statement for a key that doesn't exist.
    QVERIFY(adapter.updateRecord(3, {{phoneColumn, QStringLiteral("555-04")}}, failure));
    QVERIFY(adapter.submitAll(failure));
    // The refused attempt took a value from PostgreSQL's sequence: 5 there, 4 in SQLite.
    const int key = keyAfterFailedInserts(4, 1);
    QCOMPARE(stored(), original + QStringList{QStringLiteral("%1|Дьяков|555-04|NULL|NULL").arg(key)});
}

void SqlTableAdapterTest::shouldRefuseANotNullViolationOnEdit()
{
    QFETCH(Strategy, strategy);
    auto table = model(strategy);
    SqlTableAdapter adapter(table.get());
    const bool manual = strategy == QSqlTableModel::OnManualSubmit;
    ModelFailure failure;
    // The phone would be valid: all or none, it is not stored either.
    const QMap<int, QVariant> changes = {{surnameColumn, QVariant()}, {phoneColumn, QStringLiteral("555-22")}};
    if (manual) {
        QVERIFY(adapter.updateRecord(1, changes, failure));
        QVERIFY(!adapter.submitAll(failure));
        QCOMPARE(adapter.failedRow(), 1);
    } else {
        QVERIFY(!adapter.updateRecord(1, changes, failure));
    }
    QCOMPARE(failure.kind, Kind::Constraint);
    QCOMPARE(failure.field, refusals().surnameMissing.field);
    QCOMPARE(failure.nativeCode, refusals().surnameMissing.code);
    QVERIFY2(says(failure.detail, refusals().surnameMissing.detail), qPrintable(failure.detail));
    QCOMPARE(stored(), original);
    if (!manual) {
        // The model is as it was, and as it was told: nothing pending.
        QCOMPARE(table->index(1, surnameColumn).data().toString(), QStringLiteral("Борисов"));
        QCOMPARE(table->index(1, phoneColumn).data().toString(), QStringLiteral("555-02"));
        QVERIFY(!adapter.hasPendingChanges());
        QCOMPARE(table->editStrategy(), strategy);
        return;
    }
    QCOMPARE(adapter.rowState(1), RowState::Changed);
    // The refused NULL is still shown as entered, and so is the phone that was valid.
    QVERIFY(table->index(1, surnameColumn).data().isNull());
    QCOMPARE(table->index(1, phoneColumn).data().toString(), QStringLiteral("555-22"));
    // Only the surname is given. The phone from the first call is still pending, and the stored
    // line below has both.
    QVERIFY(adapter.updateRecord(1, {{surnameColumn, QStringLiteral("Борисова")}}, failure));
    QVERIFY(adapter.submitAll(failure));
    QCOMPARE(stored(), (QStringList{original[0], QStringLiteral("2|Борисова|555-22|72|1"), original[2]}));
}

void SqlTableAdapterTest::shouldRefuseAForeignKeyViolationOnDelete()
{
    QFETCH(Strategy, strategy);
    // Row 0 is organization 1, which contacts 1 and 2 refer to.
    auto table = model(strategy, QStringLiteral("organizations"));
    SqlTableAdapter adapter(table.get());
    const bool manual = strategy == QSqlTableModel::OnManualSubmit;
    const QStringList organizations = {QStringLiteral("1|Рассвет"), QStringLiteral("2|Закат")};
    ModelFailure failure;
    if (manual) {
        QVERIFY(adapter.removeRecord(0, failure));
        QVERIFY(!adapter.submitAll(failure));
        QCOMPARE(adapter.failedRow(), 0);
    } else {
        QVERIFY(!adapter.removeRecord(0, failure));
    }
    QCOMPARE(failure.kind, Kind::Constraint);
    // An empty string under SQLite and the constraint's name under PostgreSQL; kind and code tell
    // what happened in both.
    QCOMPARE(failure.field, refusals().stillReferenced.field);
    QCOMPARE(failure.nativeCode, refusals().stillReferenced.code);
    QVERIFY2(says(failure.detail, refusals().stillReferenced.detail), qPrintable(failure.detail));
    QCOMPARE(stored(QStringLiteral("organizations")), organizations);
    QCOMPARE(table->rowCount(), 2);
    // The refused row must still show its values: a deletion that the database turned down can't
    // leave a blank row in the model.
    QCOMPARE(table->index(0, 1).data().toString(), QStringLiteral("Рассвет"));
    if (!manual) {
        QCOMPARE(adapter.rowState(0), RowState::Stored);
        QVERIFY(!adapter.hasPendingChanges());
        return;
    }
    QCOMPARE(adapter.rowState(0), RowState::Removed);
    // With the references gone, the retry deletes it.
    run({QStringLiteral("UPDATE contacts SET organization = 2")});
    QVERIFY(adapter.submitAll(failure));
    // Organization 2 now holds all the references, and organization 1 could go.
    QCOMPARE(stored(QStringLiteral("organizations")), QStringList{organizations[1]});
}

void SqlTableAdapterTest::shouldStoreEveryChangeOnceWhenARetryFollowsAFailure()
{
    // Added before the model is created, so that its select finds five records.
    run({QStringLiteral("INSERT INTO contacts (id, surname, phone) VALUES (4, 'Григорьев', '555-04'),"
                        " (5, 'Данилов', '555-05')")});
    // Keys 4 and 5 were given by hand too; the next generated one has to be 6.
    keysGivenUpTo(5);
    auto table = model(QSqlTableModel::OnManualSubmit);
    SqlTableAdapter adapter(table.get());
    const QStringList before = stored();
    ModelFailure failure;
    // In row order: an edit, an insert, the bad edit, a delete, an edit after it.
    QVERIFY(adapter.updateRecord(0, {{weightColumn, 81.0}}, failure));
    // The new record takes row 1 and moves those below it down. The rows are now Антонов 0, Ершов
    // 1, Борисов 2, Волков 3, Григорьев 4 and Данилов 5, and the numbers in the calls that follow
    // count this way.
    QCOMPARE(adapter.insertRecord(1, {QVariant(), QStringLiteral("Ершов"), QStringLiteral("555-06")}, failure), 1);
    QVERIFY(adapter.updateRecord(2, {{phoneColumn, QStringLiteral("555-01")}}, failure)); // Борисов
    QVERIFY(adapter.removeRecord(4, failure));                                            // Григорьев
    QVERIFY(adapter.updateRecord(5, {{surnameColumn, QStringLiteral("Данилова")}}, failure));
    // A record not yet stored has a key too, given by the adapter. It is kept here to find the
    // record after the store, when its row and its real key are different.
    const QVariant addedKey = adapter.keyOf(1);
    QVERIFY(addedKey.isValid());

    QVERIFY(!adapter.submitAll(failure));
    QCOMPARE(failure.kind, Kind::Constraint);
    QCOMPARE(failure.field, refusals().phoneTaken.field);
    // Rows 0 and 1 come before the refused one, so their statements had already succeeded; the
    // rollback has to undo them.
    QCOMPARE(adapter.failedRow(), 2);
    QCOMPARE(stored(), before);
    // Every change still pending, the edits before the bad one too.
    QCOMPARE(adapter.rowState(0), RowState::Changed);
    QCOMPARE(adapter.rowState(1), RowState::Inserted);
    QCOMPARE(adapter.rowState(2), RowState::Changed);
    // The untouched row between the changed ones stays Stored: a failed store doesn't mark rows it
    // had nothing to do with.
    QCOMPARE(adapter.rowState(3), RowState::Stored);
    QCOMPARE(adapter.rowState(4), RowState::Removed);
    QCOMPARE(adapter.rowState(5), RowState::Changed);
    QCOMPARE(table->index(0, weightColumn).data().toDouble(), 81.0);
    QVERIFY(adapter.hasPendingChanges());

    // The same failure again: nothing was marked stored by the first attempt.
    QVERIFY(!adapter.submitAll(failure));
    QCOMPARE(stored(), before);

    QVERIFY(adapter.updateRecord(2, {{phoneColumn, QStringLiteral("555-22")}}, failure));
    QVERIFY(adapter.submitAll(failure));
    // Both failed attempts ran the insert at row 1 before they reached row 2. PostgreSQL's
    // sequence has therefore passed 6 and 7 and gives 8; SQLite gives 6.
    const int key = keyAfterFailedInserts(6, 2);
    QCOMPARE(stored(), (QStringList{QStringLiteral("1|Антонов|555-01|81|1"), QStringLiteral("2|Борисов|555-22|72|1"),
                                    original[2], QStringLiteral("5|Данилова|555-05|NULL|NULL"),
                                    QStringLiteral("%1|Ершов|555-06|NULL|NULL").arg(key)}));
    QVERIFY(!adapter.hasPendingChanges());
    // The model was selected again; the added record is found by the key it was given.
    QCOMPARE(adapter.lastInsertedKey().toLongLong(), key);
    // Looked up by the key from before the store, which must still lead to the record. The keys
    // now run 1, 2, 3, 5 and the new one, so it stands at row 4.
    const int added = adapter.rowOf(addedKey);
    QCOMPARE(added, 4);
    QCOMPARE(table->index(added, surnameColumn).data().toString(), QStringLiteral("Ершов"));
}

void SqlTableAdapterTest::shouldKeepPendingChangesWhenTheCommitFails()
{
    // A deferred reference is checked by the commit, after every statement went through.
    run({QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT, contact INTEGER"
                        " REFERENCES contacts(id) DEFERRABLE INITIALLY DEFERRED)"),
         QStringLiteral("INSERT INTO notes (id, text, contact) VALUES (1, 'позвонить', 3)")});
    auto table = model(QSqlTableModel::OnManualSubmit);
    SqlTableAdapter adapter(table.get());
    ModelFailure failure;
    QVERIFY(adapter.updateRecord(0, {{weightColumn, 81.0}}, failure));
    QVERIFY(adapter.removeRecord(2, failure));
    QVERIFY(!adapter.submitAll(failure));
    // QSQLITE gives a failed commit without SQLite's code, in SQLite's words.
    QCOMPARE(failure.kind, Kind::Constraint);
    QVERIFY2(says(failure.detail, refusals().deferredDetail), qPrintable(failure.detail));
    // No single row: the commit refused the transaction as a whole.
    QCOMPARE(adapter.failedRow(), -1);
    QCOMPARE(stored(), original);
    // All the statements had succeeded, so the adapter mustn't count rows as stored before the
    // commit has.
    QCOMPARE(adapter.rowState(0), RowState::Changed);
    QCOMPARE(adapter.rowState(2), RowState::Removed);

    run({QStringLiteral("DELETE FROM notes")});
    QVERIFY(adapter.submitAll(failure));
    QCOMPARE(stored(), (QStringList{QStringLiteral("1|Антонов|555-01|81|1"), original[1]}));
}

void SqlTableAdapterTest::shouldTellAConflictWhenTheRecordVanished()
{
    auto table = model(QSqlTableModel::OnManualSubmit);
    SqlTableAdapter adapter(table.get());
    ModelFailure failure;
    QVERIFY(adapter.updateRecord(0, {{weightColumn, 81.0}}, failure));
    QVERIFY(adapter.updateRecord(1, {{weightColumn, 73.0}}, failure));
    // Deleted through the other connection. The model still shows contact 2 with its pending edit.
    run({QStringLiteral("DELETE FROM contacts WHERE id = 2")});

    QVERIFY(!adapter.submitAll(failure));
    // To the database an UPDATE that matches no record is a success with zero rows affected. The
    // adapter has to look at that count; otherwise the edit would vanish without a word.
    QCOMPARE(failure.kind, Kind::Conflict);
    QCOMPARE(adapter.failedRow(), 1);
    // The edit of row 0 came first and could be stored, but it is rolled back with the other: its
    // weight is still 80.5.
    QCOMPARE(stored(), (QStringList{original[0], original[2]}));
    QCOMPARE(adapter.rowState(0), RowState::Changed);
}

void SqlTableAdapterTest::shouldTellAConflictWhenTheDatabaseIsLocked()
{
    auto table = model(QSqlTableModel::OnManualSubmit);
    SqlTableAdapter adapter(table.get());
    ModelFailure failure;
    QVERIFY(adapter.updateRecord(0, {{weightColumn, 81.0}}, failure));
    // Takes SQLite's write lock on the reading connection and keeps it across calls of run until
    // the ROLLBACK. Other connections can read but not write.
    run({QStringLiteral("BEGIN IMMEDIATE")});
    QVERIFY(!adapter.submitAll(failure));
    QCOMPARE(failure.kind, Kind::Conflict);
    // The low byte of an extended result code is the primary one, and 5 is SQLITE_BUSY; the mask
    // lets any busy variant pass.
    QCOMPARE(failure.nativeCode.toInt() & 0xff, 5);
    run({QStringLiteral("ROLLBACK")});
    QCOMPARE(adapter.rowState(0), RowState::Changed);
    // Nothing needs to be entered again: the pending edit is stored by the same call once the lock
    // is gone.
    QVERIFY(adapter.submitAll(failure));
    QCOMPARE(stored().at(0), QStringLiteral("1|Антонов|555-01|81|1"));
}

void SqlTableAdapterTest::shouldFindRecordsAgainBeyondTheFirstFetch()
{
    // One transaction for the 597 inserts; without it SQLite would commit each to disk separately.
    QStringList statements = {QStringLiteral("BEGIN")};
    // Keys run without gaps from 1 to 600, so with the sort by key a record is at row key - 1. The
    // number doubles as the phone, which keeps the UNIQUE column free of repeats.
    for (int id = 4; id <= 600; ++id) {
        statements.append(
            QStringLiteral("INSERT INTO contacts (id, surname, phone) VALUES (%1, 'Фамилия %1', '%1')").arg(id));
    }
    statements.append(QStringLiteral("COMMIT"));
    run(statements);
    // Goes without the model tester, because that fetches every row and there would be nothing
    // left to fetch.
    auto table = model(QSqlTableModel::OnManualSubmit, QStringLiteral("contacts"), true);
    SqlTableAdapter adapter(table.get());
    QVERIFY(table->canFetchMore()); // only the first rows are fetched

    // Key 500 lies past the rows fetched so far, so rowOf has to fetch more until it comes upon
    // the record.
    QCOMPARE(adapter.rowOf(qlonglong(500)), 499);
    QCOMPARE(adapter.keyOf(499).toLongLong(), 500);
    QCOMPARE(adapter.keyOf(0).toLongLong(), 1);
    // The search stops once the key is found and doesn't load the rest of the table.
    QVERIFY(table->canFetchMore());

    // A store rolled back under the model's unfinished read leaves the read going on.
    ModelFailure failure;
    // Row 10 is contact 11; the phone belongs to contact 1, so the store fails and is rolled back
    // while the model's query is still partly read.
    QVERIFY(adapter.updateRecord(10, {{phoneColumn, QStringLiteral("555-01")}}, failure));
    QVERIFY(!adapter.submitAll(failure));
    QCOMPARE(adapter.rowOf(qlonglong(600)), 599);
    QCOMPARE(table->index(599, surnameColumn).data().toString(), QStringLiteral("Фамилия 600"));
    QCOMPARE(table->rowCount(), 600);
    adapter.revertAll();
    // Starts the reading over, so that the rowOf below leaves the model partly fetched again and
    // the count taken after it is that of such a model.
    table->select();
    QCOMPARE(adapter.rowOf(qlonglong(500)), 499);
    const int fetched = table->rowCount();

    // A change far down is stored; the model, selected again, fetches from the start anew.
    QVERIFY(adapter.updateRecord(450, {{surnameColumn, QStringLiteral("Изменён")}}, failure));
    const QVariant key = adapter.keyOf(450);
    QVERIFY(adapter.submitAll(failure));
    // A smaller count shows that the store selected the model anew: row 450 may not be loaded at
    // this point, and its old row number can't be relied on.
    QVERIFY(table->rowCount() < fetched);
    const int found = adapter.rowOf(key);
    QCOMPARE(found, 450);
    QCOMPARE(table->index(found, surnameColumn).data().toString(), QStringLiteral("Изменён"));
    QCOMPARE(adapter.rowOf(qlonglong(600)), 599);
    // That a key is missing can be known only after the last row, so this search fetches all of
    // them, as the next check confirms.
    QCOMPARE(adapter.rowOf(qlonglong(601)), -1);
    QVERIFY(!table->canFetchMore());
    // A null key names no record and gives -1.
    QCOMPARE(adapter.rowOf(QVariant()), -1);
}

void SqlTableAdapterTest::shouldFindAnAddedRecordByItsGeneratedKey()
{
    auto table = model(QSqlTableModel::OnManualSubmit);
    SqlTableAdapter adapter(table.get());
    ModelFailure failure;
    // Two added at the top: neither has a key before it is stored.
    QCOMPARE(adapter.insertRecord(0, {QVariant(), QStringLiteral("Первый")}, failure), 0);
    // Also put at row 0, which moves the first one down to row 1.
    QCOMPARE(adapter.insertRecord(0, {QVariant(), QStringLiteral("Второй")}, failure), 0);
    const QVariant second = adapter.keyOf(0);
    const QVariant first = adapter.keyOf(1);
    // Both ids are still null in the model, so the keys come from the adapter and have to differ,
    // or the two records couldn't be told apart.
    QVERIFY(first.isValid() && second.isValid() && !(first == second));
    QCOMPARE(adapter.keyOf(0), second); // the same record, the same key
    QCOMPARE(adapter.rowOf(first), 1);

    QVERIFY(adapter.submitAll(failure));
    // The old keys are used after the store, although both records now have ids from the database
    // and have moved to the end of the sort order.
    const int firstRow = adapter.rowOf(first);
    const int secondRow = adapter.rowOf(second);
    QVERIFY(firstRow >= 0 && secondRow >= 0);
    QCOMPARE(table->index(firstRow, surnameColumn).data().toString(), QStringLiteral("Первый"));
    QCOMPARE(table->index(secondRow, surnameColumn).data().toString(), QStringLiteral("Второй"));
    // The last one added, by the driver's last insert id.
    QCOMPARE(table->index(secondRow, idColumn).data().toLongLong(), adapter.lastInsertedKey().toLongLong());
    QCOMPARE(stored().size(), 5);
}

void SqlTableAdapterTest::shouldKeepTheKeyOfTheLastStoredInsertWhenALaterOneIsDeleted_data()
{
    QTest::addColumn<int>("deletedRow");
    QTest::addColumn<QString>("lastStored");
    for (const char* driver : {"SQLite", "PostgreSQL"}) {
        // Rows 4 and 5 hold Смирнов and Кузнецов. Deleting row 5 leaves Смирнов to be stored,
        // deleting row 4 leaves Кузнецов.
        QTest::addRow("%s the last added", driver) << 5 << QStringLiteral("Смирнов");
        QTest::addRow("%s an earlier one", driver) << 4 << QStringLiteral("Кузнецов");
    }
}

void SqlTableAdapterTest::shouldKeepTheKeyOfTheLastStoredInsertWhenALaterOneIsDeleted()
{
    QFETCH(int, deletedRow);
    QFETCH(QString, lastStored);
    auto table = model(QSqlTableModel::OnManualSubmit);
    SqlTableAdapter adapter(table.get());
    ModelFailure failure;
    QCOMPARE(adapter.insertRecord(3, {QVariant(), QStringLiteral("Орлов")}, failure), 3);
    QVERIFY(adapter.submitAll(failure));
    // A first insert with a known key, so that a stale 4 below would be noticed.
    QCOMPARE(adapter.lastInsertedKey().toLongLong(), 4);

    // Two more added, one of them deleted before the store: it was never stored.
    QCOMPARE(adapter.insertRecord(4, {QVariant(), QStringLiteral("Смирнов")}, failure), 4);
    QCOMPARE(adapter.insertRecord(5, {QVariant(), QStringLiteral("Кузнецов")}, failure), 5);
    // Deleting a record that was never stored cancels its insert; the database hears of neither.
    QVERIFY(adapter.removeRecord(deletedRow, failure));
    QVERIFY(adapter.submitAll(failure));
    QCOMPARE(stored().size(), 5);
    // Key 5 under both drivers: the cancelled insert never ran, so it took no value from
    // PostgreSQL's sequence either.
    QCOMPARE(stored().last(), QStringLiteral("5|%1|NULL|NULL|NULL").arg(lastStored));
    // Neither 4 from the earlier store nor an invalid key because of the deleted record: it names
    // the insert that reached the table last.
    QCOMPARE(adapter.lastInsertedKey().toLongLong(), 5);
    const int found = adapter.rowOf(adapter.lastInsertedKey());
    QVERIFY(found >= 0);
    QCOMPARE(table->index(found, surnameColumn).data().toString(), lastStored);
}

void SqlTableAdapterTest::shouldNameRecordsOfATableWithoutAKeyByEveryValue()
{
    run({QStringLiteral("CREATE TABLE calls (who TEXT, minutes INTEGER, note TEXT)"),
         QStringLiteral("INSERT INTO calls VALUES ('Антонов', 5, NULL), ('Антонов', 7, 'перезвонить'),"
                        " ('Борисов', 5, NULL)")});
    // Built by hand, as the table has no key to sort by and the order wanted is by minutes, column
    // 1. For the same reason the result is read below with a query of its own and not with
    // stored(), which sorts by id.
    auto table = std::make_unique<QSqlTableModel>(nullptr, QSqlDatabase::database(connection_));
    table->setTable(QStringLiteral("calls"));
    table->setEditStrategy(QSqlTableModel::OnManualSubmit);
    table->setSort(1, Qt::AscendingOrder);
    QVERIFY(table->select());
    SqlTableAdapter adapter(table.get());
    // No primary key means no key to name a record by, and rowOf finds nothing even for a value
    // that is in the table.
    QVERIFY(!adapter.keyOf(0).isValid());
    QCOMPARE(adapter.rowOf(QStringLiteral("Антонов")), -1);

    // Each change names its record by all it held, NULLs as NULLs: only that one changes.
    const int first = table->index(0, 0).data().toString() == QStringLiteral("Антонов") ? 0 : 1;
    ModelFailure failure;
    // The name alone would match two records and the minutes alone two others. The note is NULL,
    // which an SQL "=" doesn't match, so the condition has to test it with IS NULL.
    QVERIFY(adapter.updateRecord(first, {{2, QStringLiteral("занят")}}, failure));
    QVERIFY(adapter.removeRecord(2, failure)); // Антонов, 7
    QVERIFY(adapter.submitAll(failure));
    QSqlQuery query(QSqlDatabase::database(reader_));
    QVERIFY(query.exec(QStringLiteral("SELECT who, minutes, COALESCE(note, 'NULL') FROM calls ORDER BY who, minutes")));
    QStringList calls;
    while (query.next()) {
        calls.append(QStringLiteral("%1|%2|%3")
                         .arg(query.value(0).toString(), query.value(1).toString(), query.value(2).toString()));
    }
    QCOMPARE(calls, (QStringList{QStringLiteral("Антонов|5|занят"), QStringLiteral("Борисов|5|NULL")}));
}

void SqlTableAdapterTest::shouldGiveTheColumnsFieldTypes()
{
    auto table = model(QSqlTableModel::OnManualSubmit);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(table.get());
    // Once over the table itself and once through a proxy; the casts give both pointers the one
    // type that the braced list needs.
    for (QAbstractItemModel* view :
         {static_cast<QAbstractItemModel*>(table.get()), static_cast<QAbstractItemModel*>(&proxy)}) {
        SqlTableAdapter adapter(table.get(), view);
        QCOMPARE(adapter.columnType(idColumn), QMetaType::fromType<int>());
        QCOMPARE(adapter.columnType(surnameColumn), QMetaType::fromType<QString>());
        QCOMPARE(adapter.columnType(weightColumn), QMetaType::fromType<double>());
        QCOMPARE(adapter.columnType(organizationColumn), QMetaType::fromType<int>());
        // A column the model doesn't have gives an invalid type.
        QVERIFY(!adapter.columnType(9).isValid());
    }
    // Known from the table's record, not from values: the same with no row at all.
    run({QStringLiteral("DELETE FROM contacts")});
    // The deletion went through the reader, so the model must be selected again to become empty.
    table->select();
    SqlTableAdapter empty(table.get());
    QCOMPARE(empty.columnType(weightColumn), QMetaType::fromType<double>());
}

void SqlTableAdapterTest::shouldMapRowsThroughAChainOfProxies()
{
    auto table = model(QSqlTableModel::OnManualSubmit);
    QIdentityProxyModel identity;
    identity.setSourceModel(table.get());
    QSortFilterProxyModel sorted;
    sorted.setSourceModel(&identity);
    // The order leaves contact 3 at row 0 and contact 1 at row 2, the reverse of the table, so a
    // row number passed on without mapping would hit the wrong record.
    sorted.sort(surnameColumn, Qt::DescendingOrder); // Волков, Борисов, Антонов
    // Watches the outermost proxy; the table has its own tester from model(), so both ends of the
    // chain are checked.
    QAbstractItemModelTester tester(&sorted, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // From here on rows and columns given to the adapter are those of the sorted proxy, which it
    // maps down through both proxies to the table.
    SqlTableAdapter adapter(table.get(), &sorted);
    QCOMPARE(adapter.model(), &sorted);

    ModelFailure failure;
    QCOMPARE(adapter.keyOf(0).toLongLong(), 3);
    QCOMPARE(adapter.rowOf(qlonglong(1)), 2);
    QVERIFY(adapter.updateRecord(0, {{weightColumn, 90.0}}, failure)); // Волков
    QCOMPARE(adapter.rowState(0), RowState::Changed);
    QCOMPARE(adapter.rowState(2), RowState::Stored);
    QVERIFY(adapter.removeRecord(2, failure)); // Антонов
    QCOMPARE(adapter.rowState(2), RowState::Removed);
    // A new record lands where the sort puts it, and the row given is that one.
    const int added = adapter.insertRecord(sorted.rowCount(), {QVariant(), QStringLiteral("Яковлев")}, failure);
    QCOMPARE(added, 0);
    QCOMPARE(sorted.index(added, surnameColumn).data().toString(), QStringLiteral("Яковлев"));
    QCOMPARE(adapter.rowState(added), RowState::Inserted);

    QVERIFY(adapter.submitAll(failure));
    QCOMPARE(stored(), (QStringList{original[1], QStringLiteral("3|Волков|555-03|90|NULL"),
                                    QStringLiteral("4|Яковлев|NULL|NULL|NULL")}));
    // After the store the order is Яковлев, Волков, Борисов: the new record is at row 0 and
    // contact 2 at row 2.
    QCOMPARE(adapter.rowOf(adapter.lastInsertedKey()), 0);
    QCOMPARE(adapter.rowOf(qlonglong(2)), 2);
}

void SqlTableAdapterTest::shouldMapColumnsOfAViewWithoutTheKey()
{
    QFETCH(Strategy, strategy);
    auto table = model(strategy);
    WithoutKeyColumn view;
    view.setSourceModel(table.get());
    SqlTableAdapter adapter(table.get(), &view);
    // The view's column 0 is the table's column 1.
    QCOMPARE(adapter.columnType(0), QMetaType::fromType<QString>());
    QCOMPARE(adapter.columnType(2), QMetaType::fromType<double>());

    ModelFailure failure;
    // Values follow the view's columns, beginning with the surname. The key can't be given through
    // this view, so the database generates it.
    QCOMPARE(adapter.insertRecord(3, {QStringLiteral("Дьяков"), QStringLiteral("555-04"), 64.25}, failure), 3);
    // Column 1 of the view is the phone; unmapped it would be the surname.
    QVERIFY(adapter.updateRecord(0, {{1, QStringLiteral("555-11")}}, failure));
    // Stores the two changes under OnManualSubmit. Under the other strategies they are stored
    // already and the call has nothing left to do.
    QVERIFY(adapter.submitAll(failure));
    QCOMPARE(stored(), (QStringList{QStringLiteral("1|Антонов|555-11|80.5|1"), original[1], original[2],
                                    QStringLiteral("4|Дьяков|555-04|64.25|NULL")}));
}

void SqlTableAdapterTest::shouldReconnectWithoutClosingAConnectionThatAnswers()
{
    // A database in memory lives as long as its connection: closed, it would be gone.
    const QString name = QStringLiteral("memory%1").arg(opened_);
    {
        // The inner block ends the handle, query, model and adapter before the connection is
        // removed below it.
        QSqlDatabase memory = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        memory.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(memory.open());
        QSqlQuery query(memory);
        for (const QString& statement : schemaOf(Driver::SQLite)) {
            QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
        }
        auto table = std::make_unique<QSqlTableModel>(nullptr, memory);
        table->setTable(QStringLiteral("contacts"));
        table->setEditStrategy(QSqlTableModel::OnManualSubmit);
        // Leaves out contact 3, whose weight is NULL. With the descending sort Борисов is at row 0
        // and Антонов at row 1.
        table->setFilter(QStringLiteral("weight IS NOT NULL"));
        table->setSort(surnameColumn, Qt::DescendingOrder);
        QVERIFY(table->select());
        // A title set by the caller belongs to the model and not to the table, so it would be lost
        // when the table is set anew if the adapter didn't put it back.
        QVERIFY(table->setHeaderData(phoneColumn, Qt::Horizontal, QStringLiteral("Телефон")));
        QAbstractItemModelTester tester(table.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        SqlTableAdapter adapter(table.get());
        ModelFailure failure;
        QCOMPARE(table->index(0, surnameColumn).data().toString(), QStringLiteral("Борисов"));
        QVERIFY(adapter.updateRecord(1, {{weightColumn, 81.0}}, failure)); // Антонов
        QCOMPARE(
            adapter.insertRecord(2, {QVariant(), QStringLiteral("Дьяков"), QStringLiteral("555-04"), 64.25}, failure),
            2);
        // Taken before the reconnect: the key of a record not yet stored has to hold across it.
        const QVariant added = adapter.keyOf(2);

        // Had the connection been closed and opened again, the database would be empty and
        // contacts no longer there to select.
        QVERIFY2(adapter.reconnect(failure), qPrintable(failure.detail));
        // Filtered, sorted and headed as it was, with its changes back.
        QCOMPARE(table->filter(), QStringLiteral("weight IS NOT NULL"));
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->index(0, surnameColumn).data().toString(), QStringLiteral("Борисов"));
        QCOMPARE(table->index(1, surnameColumn).data().toString(), QStringLiteral("Антонов"));
        QCOMPARE(table->index(1, weightColumn).data().toDouble(), 81.0);
        QCOMPARE(table->headerData(phoneColumn, Qt::Horizontal).toString(), QStringLiteral("Телефон"));
        // A header nobody changed still shows the field name, so restoring the titles didn't touch
        // the others.
        QCOMPARE(table->headerData(surnameColumn, Qt::Horizontal).toString(), QStringLiteral("surname"));
        QCOMPARE(adapter.rowState(0), RowState::Stored);
        QCOMPARE(adapter.rowState(1), RowState::Changed);
        QCOMPARE(adapter.rowState(2), RowState::Inserted);
        QCOMPARE(adapter.rowOf(added), 2);

        // The changes brought back are real ones: they can be stored, not just shown.
        QVERIFY(adapter.submitAll(failure));
        QVERIFY(query.exec(QStringLiteral("SELECT id, surname, weight FROM contacts ORDER BY id")));
        QStringList rows;
        while (query.next()) {
            rows.append(QStringLiteral("%1|%2|%3")
                            .arg(query.value(0).toString(), query.value(1).toString(), query.value(2).toString()));
        }
        // The query reads the whole table, without the model's filter, so contact 3 is listed; its
        // NULL weight prints as an empty text here.
        QCOMPARE(rows, (QStringList{QStringLiteral("1|Антонов|81"), QStringLiteral("2|Борисов|72"),
                                    QStringLiteral("3|Волков|"), QStringLiteral("4|Дьяков|64.25")}));
        QCOMPARE(table->index(adapter.rowOf(added), surnameColumn).data().toString(), QStringLiteral("Дьяков"));
    }
    // After the block, with no user of the connection left. cleanup doesn't know this name, so the
    // case removes it itself.
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
}

void SqlTableAdapterTest::shouldKeepChangesWhileTheTableCannotBeSelected()
{
    auto table = model(QSqlTableModel::OnManualSubmit);
    SqlTableAdapter adapter(table.get());
    ModelFailure failure;
    QVERIFY(adapter.updateRecord(0, {{weightColumn, 81.0}}, failure));
    QCOMPARE(adapter.insertRecord(3, {QVariant(), QStringLiteral("Дьяков")}, failure), 3);
    const QVariant added = adapter.keyOf(3);
    // Renaming takes the table away from the model but keeps its records for the second half of
    // the case.
    run({QStringLiteral("ALTER TABLE contacts RENAME TO contacts_away")});

    // Set anew, the table is not there: the changes wait in the adapter, and nothing is
    // stored or changed until a reconnect puts them back.
    QVERIFY(!adapter.reconnect(failure));
    // The model no longer has the rows, but the failed reconnect must not cost the user the
    // changes: they still count as pending.
    QVERIFY(adapter.hasPendingChanges());
    QVERIFY(!adapter.submitAll(failure));
    // Reported as a lost connection although the server answers: to the caller both mean that
    // reconnect has to succeed first.
    QCOMPARE(failure.kind, Kind::ConnectionLost);
    QVERIFY(!adapter.leaveRow(0, failure));
    // New changes are refused in this state, so they can't mix with the ones that wait.
    QCOMPARE(adapter.insertRecord(0, {QVariant(), QStringLiteral("Ершов")}, failure), -1);

    run({QStringLiteral("ALTER TABLE contacts_away RENAME TO contacts")});
    QVERIFY2(adapter.reconnect(failure), qPrintable(failure.detail));
    // The changes return to their rows with their states, and the key given to the new record
    // before the failure still finds it.
    QCOMPARE(adapter.rowState(0), RowState::Changed);
    QCOMPARE(adapter.rowState(3), RowState::Inserted);
    QCOMPARE(adapter.rowOf(added), 3);
    QVERIFY(adapter.submitAll(failure));
    // The new record gets key 4 under both drivers, because its insert never reached the database
    // while the table was away. The refused Ершов isn't there.
    QCOMPARE(stored(), (QStringList{QStringLiteral("1|Антонов|555-01|81|1"), original[1], original[2],
                                    QStringLiteral("4|Дьяков|NULL|NULL|NULL")}));
}

// The models need no window system, so the case runs with a QCoreApplication and works on machines
// without a display.
QTEST_GUILESS_MAIN(SqlTableAdapterTest)
#include "SqlTableAdapterTest.moc"
