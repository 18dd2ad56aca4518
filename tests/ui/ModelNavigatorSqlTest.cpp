// A database table given to the model navigator as a plain model: it moves, and refuses every
// change with a message that names the adapter it needs, with nothing changed. The test links
// Qt Sql; the widgets library does not.
#include "ModelTestSupport.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlTableModel>

using namespace kardovia;
using namespace kardovia::testing;

namespace {

// Handles to the database are looked up by this name, so no test has to keep a QSqlDatabase, which
// would have to be gone before the connection is removed.
const QString kConnection = QStringLiteral("model-navigator-sql");

// An adapter of the host's own over the table: trusted to know its rules.
class HostsAdapter : public ModelAdapter {
  public:
    using ModelAdapter::ModelAdapter;
};

} // namespace

// The connection and its three rows last for the whole suite, while the form, navigator and table
// model are made anew for each test and data row. checkRefused() compares the table with those
// three names, so no test may leave a stored change behind for the next.
class ModelNavigatorSqlTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QWidget> form_;
    ModelNavigator* navigator_ = nullptr;
    MessageLog log_;
    std::unique_ptr<QSqlTableModel> table_;

    // Reads the names through a query of its own, past table_ and its cached edits, so the result
    // is what the database holds. Ordering by id gives the order of insertion.
    [[nodiscard]] QStringList stored() const
    {
        QSqlQuery query(QSqlDatabase::database(kConnection));
        QStringList names;
        if (!query.exec(QStringLiteral("SELECT name FROM contacts ORDER BY id"))) {
            // QVERIFY returns without a value, which a function returning a list can't do, so a
            // failed query ends the run here.
            qFatal("%s", qPrintable(query.lastError().text()));
        }
        while (query.next()) {
            names << query.value(0).toString();
        }
        return names;
    }

    // Runs `operation` and checks that it was refused as a table without its adapter is.
    void checkRefused(const QString& operation, const QString& headline)
    {
        QSignalSpy failed(navigator_, &ModelNavigator::failed);
        log_.messages.clear();
        // With Yes at hand, a delete that asked instead of refusing would go on, and the checks
        // below would catch it.
        log_.answers = {MessageResult::Yes};
        bool opened = false;
        if (operation == u"submit") {
            QVERIFY(!navigator_->submit());
        } else {
            const char* name = operation == u"add" ? "cmdAdd" : operation == u"edit" ? "cmdEdit" : "cmdDelete";
            opened = driveModal([&] { QTest::mouseClick(&child<QPushButton>(*navigator_, name), Qt::LeftButton); },
                                [](QWidget&) {});
        }
        QVERIFY(!opened);
        QCOMPARE(log_.messages.size(), std::size_t{1});
        // The second line names the class of the table model itself, even where the navigator was
        // given a proxy over it.
        QCOMPARE(log_.messages[0].text,
                 headline + QStringLiteral("\nМодель QSqlTableModel правится только через адаптер компонента Sql, "
                                           "kardovia::SqlTableAdapter."));
        QCOMPARE(log_.messages[0].title, QStringLiteral("Ошибка!"));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(stored(), (QStringList{"Иванов", "Петров", "Сидоров"}));
        // Under manual submit a change would sit in the model's cache and leave the database as it
        // was, so stored() alone would not show it.
        QVERIFY(!table_->isDirty());
    }

  private Q_SLOTS:
    void initTestCase()
    {
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
            QFAIL("the SQLite driver of Qt Sql (libqt6sql6-sqlite) is not installed");
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
        // An in-memory SQLite database lives only as long as its connection is open, hence one
        // connection from here to cleanupTestCase().
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE contacts (id INTEGER PRIMARY KEY, name TEXT NOT NULL)")));
        for (const char* name : {"Иванов", "Петров", "Сидоров"}) {
            query.prepare(QStringLiteral("INSERT INTO contacts (name) VALUES (?)"));
            query.addBindValue(QString::fromUtf8(name));
            QVERIFY(query.exec());
        }
    }

    void cleanupTestCase()
    {
        // The handle is a temporary that ends with this statement, so none is in use when the
        // connection is removed by name. The table model went in cleanup().
        QSqlDatabase::database(kConnection).close();
        QSqlDatabase::removeDatabase(kConnection);
    }

    void init()
    {
        log_ = MessageLog{};
        table_ = std::make_unique<QSqlTableModel>(nullptr, QSqlDatabase::database(kConnection));
        table_->setTable(QStringLiteral("contacts"));
        table_->setEditStrategy(QSqlTableModel::OnManualSubmit);
        QVERIFY(table_->select());
        form_ = std::make_unique<QWidget>();
        navigator_ = new ModelNavigator(form_.get());
        log_.attach(*navigator_);
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }

    void cleanup()
    {
        // The form goes first and takes its child navigator along while the table it points to
        // still exists.
        form_.reset();
        table_.reset();
    }

    // The test moves to the second record first, so edit and delete name № 2. Add names the record
    // that would come after the three, № 4, and submit names none.
    void shouldMoveButRefuseEveryChangeWithoutTheSqlAdapter_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("headline");
        QTest::newRow("add") << "add"
                             << "Запись № 4 не добавлена!";
        QTest::newRow("edit") << "edit"
                              << "Запись № 2 не изменена!";
        QTest::newRow("delete") << "delete"
                                << "Запись № 2 не удалена!";
        QTest::newRow("submit") << "submit"
                                << "Изменения не сохранены!";
    }

    void shouldMoveButRefuseEveryChangeWithoutTheSqlAdapter()
    {
        QFETCH(QString, operation);
        QFETCH(QString, headline);
        const auto checked = tester(*table_);
        // Must come before setModel(), which gives the warning. QtTest also fails the test if the
        // expected warning never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kardovia::SqlTableAdapter")));
        navigator_->setModel(table_.get());
        navigator_->toNext();
        QCOMPARE(labelOf(*navigator_), QStringLiteral("Запись № 2 из 3"));
        checkRefused(operation, headline);
        navigator_->toLast();
        QCOMPARE(navigator_->currentRow(), 2);
    }

    void shouldRefuseThroughAChainOfProxies()
    {
        QSortFilterProxyModel sorted;
        sorted.setSourceModel(table_.get());
        // Column 1 is the name, so "Сидоров", the third row of the table, becomes the first of the
        // proxy. The refusal then says № 1, the number in the navigator's model and not in the
        // table.
        sorted.sort(1, Qt::DescendingOrder);
        QSortFilterProxyModel filtered;
        filtered.setSourceModel(&sorted);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kardovia::SqlTableAdapter")));
        navigator_->setModel(&filtered);
        QCOMPARE(filtered.index(navigator_->currentRow(), 1).data().toString(), QStringLiteral("Сидоров"));
        checkRefused(QStringLiteral("edit"), QStringLiteral("Запись № 1 не изменена!"));
    }

    // Both adapters wrap the same table, and just their type differs: ModelAdapter itself is
    // refused, a class derived from it is let through.
    void shouldRefuseAPlainAdapterButTrustTheHostsOwn()
    {
        ModelAdapter plain(table_.get());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kardovia::SqlTableAdapter")));
        navigator_->setAdapter(&plain);
        checkRefused(QStringLiteral("delete"), QStringLiteral("Запись № 1 не удалена!"));

        HostsAdapter own(table_.get());
        navigator_->setAdapter(&own);
        log_.answers = {MessageResult::Yes};
        navigator_->deleteRecord(); // OnManualSubmit: marked, not yet stored
        QVERIFY(table_->isDirty());
        QVERIFY(!log_.messages.empty());
        // The refusal from checkRefused() is still in the log, so the question is looked for at
        // its end.
        QVERIFY(log_.messages.back().text.startsWith(QStringLiteral("Вы хотите")));
    }
};

QTEST_MAIN(ModelNavigatorSqlTest)
#include "ModelNavigatorSqlTest.moc"
