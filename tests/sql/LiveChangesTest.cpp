// Several desks on one table: a navigator reading its data anew on F5 or refresh() with its
// pending changes kept, and following another desk's inserts, updates and deletes live, over
// SQLite and PostgreSQL, the other desk a second connection in this process or a command-line
// client in another.
#include "support/PostgresServer.h"

#include "sql/ChangeTrigger.h"
#include "sql/KeyedTableAdapter.h"
#include "sql/LiveChanges_p.h"
#include "sql/PostgresCopy_p.h"
#include "sql/PostgresNotifications_p.h"
#include "sql/SqlTableAdapter.h"
#include "ui/ModelNavigator.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDataWidgetMapper>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

using namespace kardovia;

namespace {

// The table of both desks: ids 1 .. 6 named "Имя 1" .. "Имя 6", in SQLite's file or
// PostgreSQL's schema of the test's own; `other()` is the other desk's connection.
class Desks {
  public:
    explicit Desks(bool postgres) : postgres_(postgres)
    {
        static int made = 0;
        ++made;
        if (postgres) {
            server_ = std::make_unique<test::PostgresTestSchema>();
            if (!server_->available()) {
                return;
            }
            mine_ = server_->database();
            other_ = server_->openConnection(QStringLiteral("other"));
        } else {
            path_ = dir_.filePath(QStringLiteral("desks.sqlite"));
            for (const QString& name : {QStringLiteral("mine-%1").arg(made), QStringLiteral("other-%1").arg(made)}) {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(path_);
                db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
                if (!db.open()) {
                    qFatal("cannot open %s", qPrintable(path_));
                }
                names_ << name;
            }
            mine_ = QSqlDatabase::database(names_[0]);
            other_ = QSqlDatabase::database(names_[1]);
        }
        exec(mine_, QStringLiteral("CREATE TABLE contacts (id INTEGER PRIMARY KEY, name TEXT NOT NULL)"));
        for (int id = 1; id <= 6; ++id) {
            exec(mine_, QStringLiteral("INSERT INTO contacts (id, name) VALUES (%1, 'Имя %1')").arg(id));
        }
    }
    ~Desks()
    {
        mine_ = QSqlDatabase();
        other_ = QSqlDatabase();
        for (const QString& name : std::as_const(names_)) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
    }
    Desks(const Desks&) = delete;
    Desks& operator=(const Desks&) = delete;

    [[nodiscard]] bool available() const { return !postgres_ || server_->available(); }
    [[nodiscard]] const test::PostgresTestSchema& server() const { return *server_; }
    [[nodiscard]] QSqlDatabase mine() const { return mine_; }
    [[nodiscard]] QSqlDatabase other() const { return other_; }
    [[nodiscard]] bool postgres() const { return postgres_; }

    static void exec(QSqlDatabase db, const QString& sql)
    {
        QSqlQuery query(db);
        if (!query.exec(sql)) {
            qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        }
    }

    // The other desk stores `sql`: through its connection, or through the command-line client
    // of the driver in a process of its own.
    void storeElsewhere(const QString& sql, bool inProcess)
    {
        if (inProcess) {
            exec(other_, sql);
            return;
        }
        QProcess client;
        if (postgres_) {
            client.start(QStringLiteral("psql"),
                         {qEnvironmentVariable("KARDOVIA_PG"), QStringLiteral("-X"), QStringLiteral("-q"),
                          QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-c"),
                          QStringLiteral("SET search_path TO %1; %2").arg(server_->schema(), sql)});
        } else {
            client.start(QStringLiteral("sqlite3"),
                         {QStringLiteral("-cmd"), QStringLiteral(".timeout 5000"), path_, sql});
        }
        if (!client.waitForFinished(20000) || client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0) {
            qFatal("the other desk's client failed: %s %s", qPrintable(client.errorString()),
                   client.readAllStandardError().constData());
        }
    }

    // The names stored, by id, read through the other desk's connection.
    [[nodiscard]] QStringList stored() const
    {
        QSqlQuery query(other_);
        QStringList names;
        if (!query.exec(QStringLiteral("SELECT name FROM contacts ORDER BY id"))) {
            qFatal("%s", qPrintable(query.lastError().text()));
        }
        while (query.next()) {
            names << query.value(0).toString();
        }
        return names;
    }

  private:
    bool postgres_;
    std::unique_ptr<test::PostgresTestSchema> server_;
    QTemporaryDir dir_;
    QString path_;
    QStringList names_;
    QSqlDatabase mine_;
    QSqlDatabase other_;
};

// A desk's model of `name` and its adapter: the large-table model where `keyed`, a
// QSqlTableModel otherwise (sorted by the key and saved by hand where `sorted`, else as read).
struct DeskModel {
    bool open(const QSqlDatabase& db, const QString& name, bool keyed, bool sorted = true)
    {
        if (keyed) {
            auto keyedTable = std::make_unique<KeyedTableModel>(nullptr, db);
            if (!keyedTable->setTable(name) || !keyedTable->select()) {
                return false;
            }
            adapter = std::make_unique<KeyedTableAdapter>(keyedTable.get());
            model = std::move(keyedTable);
            return true;
        }
        auto sqlTable = std::make_unique<QSqlTableModel>(nullptr, db);
        sqlTable->setTable(name);
        if (sorted) {
            sqlTable->setEditStrategy(QSqlTableModel::OnManualSubmit);
            sqlTable->setSort(0, Qt::AscendingOrder);
        }
        if (!sqlTable->select()) {
            return false;
        }
        table = sqlTable.get();
        adapter = std::make_unique<SqlTableAdapter>(table);
        model = std::move(sqlTable);
        return true;
    }

    std::unique_ptr<QAbstractItemModel> model;
    QSqlTableModel* table = nullptr; // the model, where it is a QSqlTableModel
    std::unique_ptr<ModelAdapter> adapter;
};

// A desk's form: the navigator, a grid and a card (a mapper over the name) on one selection,
// the model under QAbstractItemModelTester, and every message box answered and kept.
struct Form {
    Form(QAbstractItemModel* model, ModelAdapter* adapter)
        : tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal)
    {
        auto* layout = new QVBoxLayout(&window);
        navigator = new ModelNavigator(&window);
        grid = new QTableView(&window);
        card = new QLineEdit(&window);
        layout->addWidget(navigator);
        layout->addWidget(grid);
        layout->addWidget(card);
        grid->setModel(model);
        mapper.setModel(model);
        mapper.addMapping(card, 1);
        mapper.setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
        navigator->setAdapter(adapter);
        navigator->setSelectionModel(grid->selectionModel());
        QObject::connect(navigator, &ModelNavigator::currentRowChanged, &mapper, &QDataWidgetMapper::setCurrentIndex);
        mapper.setCurrentIndex(navigator->currentRow());
        navigator->setMessageBoxFunction([this](QWidget*, const QString& text, MessageStyle style, const QString&) {
            messages << text;
            return style == MessageStyle::QuestionYesNoDefaultNo ? MessageResult::Yes : MessageResult::Ok;
        });
        window.show();
    }

    [[nodiscard]] QString label() const { return navigator->findChild<QLabel*>(QStringLiteral("lblNum"))->text(); }
    // The name the navigator's record shows in the model, the grid's current cell and the card.
    [[nodiscard]] QString shownName() const
    {
        const QAbstractItemModel* model = navigator->model();
        return model->index(navigator->currentRow(), 1).data().toString();
    }
    [[nodiscard]] bool allShow(const QString& name) const
    {
        const QModelIndex current = grid->selectionModel()->currentIndex();
        return shownName() == name && card->text() == name &&
               grid->model()->index(current.row(), 1).data().toString() == name;
    }
    [[nodiscard]] QVariant currentKey() const { return navigator->adapter()->keyOf(navigator->currentRow()); }

    QWidget window;
    ModelNavigator* navigator = nullptr;
    QTableView* grid = nullptr;
    QLineEdit* card = nullptr;
    QDataWidgetMapper mapper;
    QStringList messages;
    QAbstractItemModelTester tester;
};

// Ends the test where a PostgreSQL case has no server, as KARDOVIA_QTEST_REQUIRE_POSTGRES does.
#define KARDOVIA_QTEST_REQUIRE_POSTGRES_IF(desks)                                                                      \
    do {                                                                                                               \
        if ((desks).postgres()) {                                                                                      \
            KARDOVIA_QTEST_REQUIRE_POSTGRES((desks).server());                                                         \
        }                                                                                                              \
    } while (false)

const QString kDeletedNotice = QStringLiteral("Текущая запись удалена другим пользователем. Показана соседняя.");

} // namespace

class LiveChangesTest : public QObject {
    Q_OBJECT

  private:
    static void drivers()
    {
        QTest::addColumn<bool>("postgres");
        QTest::newRow("sqlite") << false;
        QTest::newRow("postgresql") << true;
    }

  private Q_SLOTS:
    // A refresh reads the other desk's stores, keeps this desk's pending edit and insert, and
    // stands on the same record; the next save stores each change once.
    void refreshKeepsPendingChanges_data() { drivers(); }
    void refreshKeepsPendingChanges()
    {
        QFETCH(bool, postgres);
        Desks desks(postgres);
        KARDOVIA_QTEST_REQUIRE_POSTGRES_IF(desks);
        QSqlTableModel table(nullptr, desks.mine());
        table.setTable(QStringLiteral("contacts"));
        table.setEditStrategy(QSqlTableModel::OnManualSubmit);
        table.setSort(0, Qt::AscendingOrder);
        QVERIFY(table.select());
        SqlTableAdapter adapter(&table);
        Form form(&table, &adapter);

        QVERIFY(table.setData(table.index(1, 1), QStringLiteral("Моё 2")));
        QVERIFY(table.insertRecord(-1, [&] {
            QSqlRecord record = table.record();
            record.setValue(0, 50);
            record.setValue(1, QStringLiteral("Новое 50"));
            return record;
        }()));
        form.navigator->setCurrentRow(3); // id 4
        QCOMPARE(form.currentKey().toInt(), 4);

        desks.storeElsewhere(QStringLiteral("UPDATE contacts SET name = 'Их 4' WHERE id = 4"), true);
        desks.storeElsewhere(QStringLiteral("DELETE FROM contacts WHERE id = 1"), true);
        QTest::keyClick(form.navigator->findChild<QWidget*>(QStringLiteral("cmdMove_0")), Qt::Key_F5);

        QCOMPARE(form.currentKey().toInt(), 4);
        QVERIFY(form.allShow(QStringLiteral("Их 4")));
        QVERIFY(form.messages.isEmpty());
        QVERIFY(form.navigator->isDirty());
        QCOMPARE(table.rowCount(), 6); // 2..6 and the new one
        QCOMPARE(table.index(0, 1).data().toString(), QStringLiteral("Моё 2"));
        QCOMPARE(adapter.rowState(0), ModelAdapter::RowState::Changed);
        QCOMPARE(adapter.rowState(5), ModelAdapter::RowState::Inserted);
        QCOMPARE(form.label(), QStringLiteral("Запись № 3 из 6 *"));

        QVERIFY(form.navigator->submit());
        QCOMPARE(desks.stored(), (QStringList{"Моё 2", "Имя 3", "Их 4", "Имя 5", "Имя 6", "Новое 50"}));
        QCOMPARE(form.currentKey().toInt(), 4);
    }

    // The record under the cursor deleted elsewhere: a refresh tells it once and stands on its
    // neighbour; a refresh of a plain model keeps everything.
    void refreshLosesCurrentRecord_data() { drivers(); }
    void refreshLosesCurrentRecord()
    {
        QFETCH(bool, postgres);
        Desks desks(postgres);
        KARDOVIA_QTEST_REQUIRE_POSTGRES_IF(desks);
        QSqlTableModel table(nullptr, desks.mine());
        table.setTable(QStringLiteral("contacts"));
        table.setSort(0, Qt::AscendingOrder);
        QVERIFY(table.select());
        SqlTableAdapter adapter(&table);
        Form form(&table, &adapter);
        form.navigator->setCurrentRow(2); // id 3
        desks.storeElsewhere(QStringLiteral("DELETE FROM contacts WHERE id = 3"), true);
        form.navigator->refresh();
        QCOMPARE(form.messages, QStringList{kDeletedNotice});
        QCOMPARE(form.currentKey().toInt(), 4);
        QVERIFY(form.allShow(QStringLiteral("Имя 4")));
        form.navigator->refresh();
        QCOMPARE(form.messages.size(), 1);
    }

    // Live changes from the other desk, through a second connection or a command-line client:
    // an update shows in the model, the grid and the card; an insert and a delete elsewhere
    // change "из N" with the cursor on its record; the current record deleted is told once and
    // the cursor stands on its neighbour; a pending change of this desk stays pending.
    void liveChanges_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<bool>("keyed");
        QTest::addColumn<bool>("inProcess");
        for (bool postgres : {false, true}) {
            for (bool keyed : {false, true}) {
                for (bool inProcess : {true, false}) {
                    QTest::addRow("%s %s %s", postgres ? "postgresql" : "sqlite", keyed ? "keyed" : "table",
                                  inProcess ? "connection" : "process")
                        << postgres << keyed << inProcess;
                }
            }
        }
    }
    void liveChanges()
    {
        QFETCH(bool, postgres);
        QFETCH(bool, keyed);
        QFETCH(bool, inProcess);
        Desks desks(postgres);
        KARDOVIA_QTEST_REQUIRE_POSTGRES_IF(desks);
        QSqlError error;
        QVERIFY2(installChangeTrigger(desks.mine(), QStringLiteral("contacts"), &error), qPrintable(error.text()));

        DeskModel opened;
        QVERIFY(opened.open(desks.mine(), QStringLiteral("contacts"), keyed));
        QSqlTableModel* const table = opened.table;
        const ModelAdapter* const adapter = opened.adapter.get();
        Form form(opened.model.get(), opened.adapter.get());
        QVERIFY(form.navigator->setLiveChanges(true));
        QVERIFY(form.navigator->liveChanges());
        if (!keyed) { // a change of this desk's, pending
            QVERIFY(table->setData(table->index(4, 1), QStringLiteral("Моё 5")));
        }
        form.navigator->setCurrentRow(2); // id 3
        QCOMPARE(form.currentKey().toInt(), 3);
        const QString dirty = keyed ? QString() : QStringLiteral(" *");

        desks.storeElsewhere(QStringLiteral("UPDATE contacts SET name = 'Их 3' WHERE id = 3"), inProcess);
        QTRY_VERIFY(form.allShow(QStringLiteral("Их 3")));
        QCOMPARE(form.currentKey().toInt(), 3);

        desks.storeElsewhere(QStringLiteral("INSERT INTO contacts (id, name) VALUES (0, 'Ноль')"), inProcess);
        QTRY_COMPARE(form.label(), QStringLiteral("Запись № 4 из 7") + dirty);
        QCOMPARE(form.currentKey().toInt(), 3);
        QVERIFY(form.allShow(QStringLiteral("Их 3")));

        desks.storeElsewhere(QStringLiteral("DELETE FROM contacts WHERE id = 1"), inProcess);
        QTRY_COMPARE(form.label(), QStringLiteral("Запись № 3 из 6") + dirty);
        QCOMPARE(form.currentKey().toInt(), 3);

        desks.storeElsewhere(QStringLiteral("DELETE FROM contacts WHERE id = 3"), inProcess);
        QTRY_COMPARE(form.messages, QStringList{kDeletedNotice});
        QCOMPARE(form.currentKey().toInt(), 4);
        QCOMPARE(form.label(), QStringLiteral("Запись № 3 из 5") + dirty);
        QVERIFY(form.allShow(QStringLiteral("Имя 4")));
        if (!keyed) {
            QCOMPARE(table->index(3, 1).data().toString(), QStringLiteral("Моё 5"));
            QCOMPARE(adapter->rowState(3), ModelAdapter::RowState::Changed);
        }
        QTest::qWait(3 * 500); // nothing more is told
        QCOMPARE(form.messages.size(), 1);
        if (!keyed) {
            QVERIFY(form.navigator->submit());
            QCOMPARE(desks.stored(), (QStringList{"Ноль", "Имя 2", "Имя 4", "Моё 5", "Имя 6"}));
        }
    }

    // A key part past 2^53 names its own record: the trigger sends it as its text, and a payload
    // of an earlier trigger, with the key as a JSON number, is read from its digits.
    void keyPartsAreExact_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<int>("kind"); // ForeignChange::Kind
        QTest::addColumn<QVariantList>("key");
        const auto row = [](const char* name, const QString& payload, ForeignChange::Kind kind,
                            const QVariantList& key) { QTest::newRow(name) << payload << int(kind) << key; };
        using Kind = ForeignChange::Kind;
        row("text past 2^53", QStringLiteral("U[\"9007199254740993\"]"), Kind::Update,
            {QStringLiteral("9007199254740993")});
        row("number past 2^53", QStringLiteral("D[9007199254740993]"), Kind::Delete, {qlonglong(9007199254740993LL)});
        row("negative number", QStringLiteral("I[-9007199254740993]"), Kind::Insert, {qlonglong(-9007199254740993LL)});
        row("number past a qlonglong", QStringLiteral("U[123456789012345678901234567890]"), Kind::Update,
            {QStringLiteral("123456789012345678901234567890")});
        row("fraction", QStringLiteral("U[12345678901234567.89, 1.50, -0.5e3]"), Kind::Update,
            {QStringLiteral("12345678901234567.89"), QStringLiteral("1.50"), QStringLiteral("-0.5e3")});
        row("several kinds", QStringLiteral("U[ \"a\\\"b\\u0416\" , null,true, 7 ]"), Kind::Update,
            {QStringLiteral("a\"bЖ"), QVariant(), true, qlonglong(7)});
        row("empty key", QStringLiteral("U[]"), Kind::Update, {});
        row("unknown operation", QStringLiteral("X[1]"), Kind::Unknown, {qlonglong(1)});
        for (const char* bad : {"U", "U[1", "U1]", "U[1,]", "U[1 2]", "U[{\"a\":1}]", "U[[1]]", "U[01]", "U[\"a]",
                                "U[1]x", "U[nul]", "U[1e]"}) {
            row(bad, QString::fromLatin1(bad), Kind::Unknown, {});
        }
        row("nothing", QString(), Kind::Unknown, {});
    }
    void keyPartsAreExact()
    {
        QFETCH(QString, payload);
        QFETCH(int, kind);
        QFETCH(QVariantList, key);
        const ForeignChange change = parseChangePayload(payload);
        QCOMPARE(int(change.kind), kind);
        QCOMPARE(change.key.size(), key.size());
        for (qsizetype part = 0; part < key.size(); ++part) {
            QCOMPARE(change.key[part].metaType(), key[part].metaType());
            QCOMPARE(change.key[part], key[part]);
        }
    }

    // Another desk changes the record keyed 9007199254740993 (a bigint or a numeric past 2^53,
    // next to 9007199254740992): the navigator, its grid and its card show that record changed
    // and its neighbour as it was, whether the trigger told the key as text or, as an earlier
    // trigger did, as a number.
    void liveChangeOfAKeyPast2To53_data()
    {
        QTest::addColumn<bool>("keyed");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("earlierTrigger");
        for (bool keyed : {false, true}) {
            for (const QString& type : {QStringLiteral("bigint"), QStringLiteral("numeric(20,0)")}) {
                for (bool earlier : {false, true}) {
                    QTest::addRow("%s %s %s", keyed ? "keyed" : "table", qPrintable(type),
                                  earlier ? "number payload" : "text payload")
                        << keyed << type << earlier;
                }
            }
        }
    }
    void liveChangeOfAKeyPast2To53()
    {
        QFETCH(bool, keyed);
        QFETCH(QString, type);
        QFETCH(bool, earlierTrigger);
        Desks desks(true);
        KARDOVIA_QTEST_REQUIRE_POSTGRES_IF(desks);
        Desks::exec(desks.mine(), QStringLiteral("CREATE TABLE big (id %1 PRIMARY KEY, name TEXT NOT NULL)").arg(type));
        Desks::exec(desks.mine(), QStringLiteral("INSERT INTO big VALUES (9007199254740992, 'Меньший'), "
                                                 "(9007199254740993, 'Больший'), (9007199254740994, 'Третий')"));
        QSqlError error;
        QVERIFY2(installChangeTrigger(desks.mine(), QStringLiteral("big"), &error), qPrintable(error.text()));

        DeskModel opened; // unsorted where a QSqlTableModel: a change in place re-reads its row alone
        QVERIFY(opened.open(desks.mine(), QStringLiteral("big"), keyed, false));
        const QAbstractItemModel* const model = opened.model.get();
        const ModelAdapter* const adapter = opened.adapter.get();
        Form form(opened.model.get(), opened.adapter.get());
        QVERIFY(form.navigator->setLiveChanges(true));
        const auto names = [&] {
            QMap<QString, QString> byKey;
            for (int row = 0; row < model->rowCount(); ++row) {
                byKey.insert(adapter->keyOf(row).toString(), model->index(row, 1).data().toString());
            }
            return byKey;
        };
        const auto rowOf = [&](const QString& key) {
            for (int row = 0; row < model->rowCount(); ++row) {
                if (adapter->keyOf(row).toString() == key) {
                    return row;
                }
            }
            return -1;
        };
        form.navigator->setCurrentRow(rowOf(QStringLiteral("9007199254740993")));
        QCOMPARE(form.currentKey().toString(), QStringLiteral("9007199254740993"));

        if (earlierTrigger) {
            // The change stored unseen, and told as an earlier trigger told it.
            desks.storeElsewhere(QStringLiteral("ALTER TABLE big DISABLE TRIGGER kardovia_change_notify; "
                                                "UPDATE big SET name = 'Их' WHERE id = 9007199254740993; "
                                                "ALTER TABLE big ENABLE TRIGGER kardovia_change_notify; "
                                                "SELECT pg_notify('kardovia_' || 'big'::regclass::oid::text, "
                                                "'U[9007199254740993]')"),
                                 true);
        } else {
            desks.storeElsewhere(QStringLiteral("UPDATE big SET name = 'Их' WHERE id = 9007199254740993"), true);
        }
        QTRY_VERIFY(form.allShow(QStringLiteral("Их")));
        QCOMPARE(form.currentKey().toString(), QStringLiteral("9007199254740993"));
        QCOMPARE(names(), (QMap<QString, QString>{{QStringLiteral("9007199254740992"), QStringLiteral("Меньший")},
                                                  {QStringLiteral("9007199254740993"), QStringLiteral("Их")},
                                                  {QStringLiteral("9007199254740994"), QStringLiteral("Третий")}}));
        QVERIFY(form.messages.isEmpty());
    }

    // Another desk's change told while this desk's connection runs a statement of its own: the
    // notification comes in with that statement's result, and nothing more comes on the socket
    // after it; it is seen all the same, whether the driver read the result or a COPY on the
    // connection's own handle did, past the driver.
    void liveChangeToldDuringAStatement_data()
    {
        QTest::addColumn<bool>("copy");
        QTest::newRow("statement") << false;
        QTest::newRow("copy on the handle") << true;
    }
    void liveChangeToldDuringAStatement()
    {
        QFETCH(bool, copy);
        Desks desks(true);
        KARDOVIA_QTEST_REQUIRE_POSTGRES_IF(desks);
        if (copy && !postgres::canCopyInto(desks.mine())) {
            QSKIP("built without libpq: no copy on the handle");
        }
        QVERIFY(installChangeTrigger(desks.mine(), QStringLiteral("contacts")));
        QSqlTableModel table(nullptr, desks.mine());
        table.setTable(QStringLiteral("contacts"));
        table.setSort(0, Qt::AscendingOrder);
        QVERIFY(table.select());
        SqlTableAdapter adapter(&table);
        Form form(&table, &adapter);
        QVERIFY(form.navigator->setLiveChanges(true));
        form.navigator->setCurrentRow(1); // id 2
        QSignalSpy told(&adapter, &ModelAdapter::changedElsewhere);

        QProcess other;
        other.start(QStringLiteral("psql"),
                    {qEnvironmentVariable("KARDOVIA_PG"), QStringLiteral("-X"), QStringLiteral("-q"),
                     QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-c"),
                     QStringLiteral("SELECT pg_sleep(0.5); SET search_path TO %1; "
                                    "UPDATE contacts SET name = 'Их 2' WHERE id = 2")
                         .arg(desks.server().schema())});
        QVERIFY(other.waitForStarted());
        // The other desk stores meanwhile.
        if (copy) {
            const postgres::CopyOutcome outcome =
                postgres::copyOutOf(desks.mine(), QStringLiteral("SELECT pg_sleep(2.5)::text"),
                                    [](std::span<const QStringView>) { return true; });
            QVERIFY2(outcome.status == postgres::CopyOutcome::Status::Copied, qPrintable(outcome.error.text()));
        } else {
            QSqlQuery busy(desks.mine());
            QVERIFY(busy.exec(QStringLiteral("SELECT pg_sleep(2.5)")));
        }
        QVERIFY(other.waitForFinished(20000));
        QCOMPARE(other.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(form.allShow(QStringLiteral("Их 2")), 3000);
        QCOMPARE(told.size(), 1);
        QCOMPARE(form.currentKey().toInt(), 2);
    }

    // What waits in the client library's queue is delivered through the driver's signal, the
    // channels it is not subscribed to left out, nothing sent to the server.
    void queuedNotificationsAreDelivered()
    {
        Desks desks(true);
        KARDOVIA_QTEST_REQUIRE_POSTGRES_IF(desks);
        if (!postgres::canCopyInto(desks.mine())) {
            QVERIFY(!postgres::deliverQueuedNotifications(desks.mine()));
            QSKIP("built without libpq");
        }
        QSqlDriver* driver = desks.mine().driver();
        QVERIFY(driver->subscribeToNotification(QStringLiteral("kardovia_test_heard")));
        QSqlQuery listen(desks.mine());
        QVERIFY(listen.exec(QStringLiteral("LISTEN kardovia_test_unheard"))); // past the driver
        QSignalSpy heard(driver, &QSqlDriver::notification);
        // Told while a COPY runs on the handle: they come in with its result, unseen by the driver.
        QProcess other;
        other.start(QStringLiteral("psql"),
                    {qEnvironmentVariable("KARDOVIA_PG"), QStringLiteral("-X"), QStringLiteral("-q"),
                     QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-c"),
                     QStringLiteral("SELECT pg_sleep(0.3); NOTIFY kardovia_test_unheard, 'x'; "
                                    "NOTIFY kardovia_test_heard, 'U[\"Ж\"]'")});
        QVERIFY(other.waitForStarted());
        const postgres::CopyOutcome outcome =
            postgres::copyOutOf(desks.mine(), QStringLiteral("SELECT pg_sleep(1.5)::text"),
                                [](std::span<const QStringView>) { return true; });
        QVERIFY2(outcome.status == postgres::CopyOutcome::Status::Copied, qPrintable(outcome.error.text()));
        QVERIFY(other.waitForFinished(20000));
        QVERIFY(postgres::deliverQueuedNotifications(desks.mine()));
        QCOMPARE(heard.size(), 1);
        QCOMPARE(heard.front()[0].toString(), QStringLiteral("kardovia_test_heard"));
        QCOMPARE(heard.front()[1].value<QSqlDriver::NotificationSource>(), QSqlDriver::OtherSource);
        QCOMPARE(heard.front()[2].toString(), QStringLiteral("U[\"Ж\"]"));
        QVERIFY(postgres::deliverQueuedNotifications(desks.mine())); // each once
        QCOMPARE(heard.size(), 1);
        QVERIFY(listen.exec(QStringLiteral("UNLISTEN kardovia_test_unheard")));
        QVERIFY(driver->unsubscribeFromNotification(QStringLiteral("kardovia_test_heard")));
    }

    // A key column named to end the trigger's argument early, installed on a session that takes
    // backslashes in strings as escapes and on one that does not: nothing of the name runs, and
    // the trigger tells the key of a row changed.
    void triggerOfAHostileKeyName_data()
    {
        QTest::addColumn<bool>("conforming");
        QTest::newRow("standard_conforming_strings on") << true;
        QTest::newRow("standard_conforming_strings off") << false;
    }
    void triggerOfAHostileKeyName()
    {
        QFETCH(bool, conforming);
        Desks desks(true);
        KARDOVIA_QTEST_REQUIRE_POSTGRES_IF(desks);
        Desks::exec(desks.mine(), QStringLiteral("CREATE TABLE victim (id INTEGER)"));
        Desks::exec(desks.mine(),
                    QStringLiteral("CREATE TABLE odd (\"k\\'); DROP TABLE victim; --\" INTEGER PRIMARY KEY,"
                                   " note TEXT)"));
        Desks::exec(desks.mine(), QStringLiteral("INSERT INTO odd VALUES (7, 'a')"));
        Desks::exec(desks.mine(), QStringLiteral("SET standard_conforming_strings = %1")
                                      .arg(conforming ? QStringLiteral("on") : QStringLiteral("off")));
        QSqlError error;
        QVERIFY2(installChangeTrigger(desks.mine(), QStringLiteral("odd"), &error), qPrintable(error.text()));
        QSqlQuery victim(desks.other());
        QVERIFY2(victim.exec(QStringLiteral("SELECT count(*) FROM victim")), qPrintable(victim.lastError().text()));
        victim.finish();

        QSqlQuery oid(desks.mine());
        QVERIFY(oid.exec(QStringLiteral("SELECT 'odd'::regclass::oid")) && oid.next());
        const QString channel = QStringLiteral("kardovia_") + oid.value(0).toString();
        oid.finish();
        QSqlDriver* driver = desks.mine().driver();
        QVERIFY(driver->subscribeToNotification(channel));
        QSignalSpy heard(driver, &QSqlDriver::notification);
        Desks::exec(desks.other(), QStringLiteral("UPDATE odd SET note = 'b'"));
        QTRY_COMPARE(heard.size(), 1);
        QCOMPARE(heard.front()[2].toString(), QStringLiteral("U[\"7\"]"));
        QVERIFY(driver->unsubscribeFromNotification(channel));
    }

    // Without the trigger PostgreSQL tells nothing: live changes are off, and nobody is told.
    void postgresWithoutTrigger()
    {
        Desks desks(true);
        KARDOVIA_QTEST_REQUIRE_POSTGRES_IF(desks);
        QSqlTableModel table(nullptr, desks.mine());
        table.setTable(QStringLiteral("contacts"));
        QVERIFY(table.select());
        SqlTableAdapter adapter(&table);
        Form form(&table, &adapter);
        QVERIFY(!form.navigator->setLiveChanges(true));
        QVERIFY(!form.navigator->liveChanges());
        QVERIFY(form.messages.isEmpty());
        QSqlError error;
        QSqlDatabase sqlite = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain"));
        sqlite.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(sqlite.open());
        QVERIFY(installChangeTrigger(sqlite, QStringLiteral("anything"), &error)); // nothing to install
        QVERIFY(!installChangeTrigger(desks.mine(), QStringLiteral("no_such_table"), &error));
        QVERIFY(error.isValid());
        QVERIFY(changeTriggerSql(desks.mine(), QStringLiteral("contacts")).contains(QStringLiteral("pg_notify")));
        sqlite.close();
        sqlite = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("plain"));
    }

    // The session lost under a live navigator: after the reconnect the other desk's changes are
    // seen again, the subscription made on the new session; an idle live navigator sends the
    // server nothing.
    void reconnectKeepsLiveChanges_data()
    {
        QTest::addColumn<bool>("keyed");
        QTest::newRow("table") << false;
        QTest::newRow("keyed") << true;
    }
    void reconnectKeepsLiveChanges()
    {
        QFETCH(bool, keyed);
        Desks desks(true);
        KARDOVIA_QTEST_REQUIRE_POSTGRES_IF(desks);
        QVERIFY(installChangeTrigger(desks.mine(), QStringLiteral("contacts")));
        DeskModel opened;
        QVERIFY(opened.open(desks.mine(), QStringLiteral("contacts"), keyed));
        Form form(opened.model.get(), opened.adapter.get());
        QVERIFY(form.navigator->setLiveChanges(true));
        form.navigator->setCurrentRow(1); // id 2

        // Idle: the session's last statement stays the one it ran before.
        QSqlQuery pid(desks.mine());
        QVERIFY(pid.exec(QStringLiteral("SELECT pg_backend_pid()")) && pid.next());
        const int backend = pid.value(0).toInt();
        pid.finish();
        const auto lastStatement = [&] {
            QSqlQuery activity(desks.other());
            activity.prepare(QStringLiteral("SELECT query_start, query FROM pg_stat_activity WHERE pid = ?"));
            activity.addBindValue(backend);
            if (!activity.exec() || !activity.next()) {
                qFatal("no activity of the session");
            }
            return activity.value(0).toString() + activity.value(1).toString();
        };
        const QString before = lastStatement();
        QTest::qWait(2000);
        QCOMPARE(lastStatement(), before);

        QSqlQuery end(desks.other());
        end.prepare(QStringLiteral("SELECT pg_terminate_backend(?)"));
        end.addBindValue(backend);
        QVERIFY(end.exec());
        QTest::qWait(200);
        form.navigator->refresh(); // fails, and the reconnect offered is taken
        QCOMPARE(form.messages.size(), 1);
        QVERIFY2(form.messages[0].startsWith(QStringLiteral("Соединение с базой данных потеряно.")),
                 qPrintable(form.messages[0]));
        QCOMPARE(form.currentKey().toInt(), 2);

        desks.storeElsewhere(QStringLiteral("UPDATE contacts SET name = 'Их 2' WHERE id = 2"), true);
        QTRY_VERIFY(form.allShow(QStringLiteral("Их 2")));
        QCOMPARE(form.currentKey().toInt(), 2);
        QCOMPARE(form.messages.size(), 1);
    }

    // A change elsewhere while the entry dialog is open waits for it to close: the record under
    // the dialog is not read anew, and once it is closed the change shows.
    void liveChangeWaitsForTheDialog_data() { drivers(); }
    void liveChangeWaitsForTheDialog()
    {
        QFETCH(bool, postgres);
        Desks desks(postgres);
        KARDOVIA_QTEST_REQUIRE_POSTGRES_IF(desks);
        QVERIFY(installChangeTrigger(desks.mine(), QStringLiteral("contacts")));
        QSqlTableModel table(nullptr, desks.mine());
        table.setTable(QStringLiteral("contacts"));
        table.setEditStrategy(QSqlTableModel::OnManualSubmit);
        table.setSort(0, Qt::AscendingOrder);
        QVERIFY(table.select());
        SqlTableAdapter adapter(&table);
        Form form(&table, &adapter);
        QVERIFY(form.navigator->setLiveChanges(true));
        form.navigator->setCurrentRow(1); // id 2
        QString underDialog;
        bool opened = false;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr) {
                return;
            }
            opened = true;
            desks.storeElsewhere(QStringLiteral("UPDATE contacts SET name = 'Их 2' WHERE id = 2"), true);
            QTest::qWait(1500);
            underDialog = table.index(1, 1).data().toString();
            modal->close();
        });
        timer.start(0);
        form.navigator->editRecord();
        QVERIFY(opened);
        QCOMPARE(underDialog, QStringLiteral("Имя 2"));
        QTRY_VERIFY(form.allShow(QStringLiteral("Их 2")));
        QCOMPARE(form.currentKey().toInt(), 2);
        QVERIFY(form.messages.isEmpty());
    }

    // Hidden, the navigator follows nothing; shown again it reads what changed meanwhile.
    void hiddenNavigatorFollowsOnShow_data() { drivers(); }
    void hiddenNavigatorFollowsOnShow()
    {
        QFETCH(bool, postgres);
        Desks desks(postgres);
        KARDOVIA_QTEST_REQUIRE_POSTGRES_IF(desks);
        QVERIFY(installChangeTrigger(desks.mine(), QStringLiteral("contacts")));
        QSqlTableModel table(nullptr, desks.mine());
        table.setTable(QStringLiteral("contacts"));
        table.setSort(0, Qt::AscendingOrder);
        QVERIFY(table.select());
        SqlTableAdapter adapter(&table);
        Form form(&table, &adapter);
        QVERIFY(form.navigator->setLiveChanges(true));
        form.window.hide();
        desks.storeElsewhere(QStringLiteral("UPDATE contacts SET name = 'Их 1' WHERE id = 1"), true);
        QTest::qWait(1200);
        QCOMPARE(table.index(0, 1).data().toString(), QStringLiteral("Имя 1"));
        form.window.show();
        QTRY_COMPARE(table.index(0, 1).data().toString(), QStringLiteral("Их 1"));
    }
};

QTEST_MAIN(LiveChangesTest)
#include "LiveChangesTest.moc"
