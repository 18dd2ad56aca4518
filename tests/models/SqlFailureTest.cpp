// What the navigator does when the database refuses a change, SQLite and PostgreSQL, under
// QSqlTableModel in each edit strategy and under the large-table model: a UNIQUE value on add,
// a NOT NULL field on edit, a foreign key on delete, and a manual save that fails in its middle. Each time the user is
// told what failed, the database is as it was, nothing the user asked for is lost, and once the cause is mended a retry
// stores every change once.
#include "ModelWalkSupport.h"
#include "SqliteFile.h"

#include "sql/KeyedTableAdapter.h"
#include "sql/SqlTableAdapter.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QSqlTableModel>

#include <memory>

using namespace kardovia;
using namespace kardovia::testing;

namespace {

enum class Refusal { UniqueOnAdd, NotNullOnEdit, ForeignKeyOnDelete };

// The model under the navigator: QSqlTableModel in one of its edit strategies, or the
// large-table model, which stores every change at once.
enum class Backend { OnFieldChange, OnRowChange, OnManualSubmit, KeyedTable };
using Engine = TestDatabase::Engine;

QSqlTableModel::EditStrategy strategyOf(Backend backend)
{
    switch (backend) {
    case Backend::OnRowChange: return QSqlTableModel::OnRowChange;
    case Backend::OnManualSubmit: return QSqlTableModel::OnManualSubmit;
    default: return QSqlTableModel::OnFieldChange;
    }
}

// What each database says of a refusal: the constraint line of the message, its native code,
// and words its own text holds.
struct Said {
    QString constraint; // the message's line naming the constraint
    QString nativeCode;
    QString detail;
};
struct Refusals {
    Said unique;     // contacts.surname taken
    Said notNull;    // contacts.age missing
    Said foreignKey; // a company its contacts still name
    // SQLite's text is no more than these words; PostgreSQL's says more (the key, the row).
    bool wholeDetail = false;
};

const Refusals& refusalsOf(Engine engine)
{
    static const Refusals sqlite = {
        {QStringLiteral("Нарушено ограничение: surname."), QStringLiteral("2067"),
         QStringLiteral("UNIQUE constraint failed: contacts.surname")},
        {QStringLiteral("Нарушено ограничение: age."), QStringLiteral("1299"),
         QStringLiteral("NOT NULL constraint failed: contacts.age")},
        // SQLite names no constraint for a foreign key.
        {QStringLiteral("Нарушено ограничение данных."), QStringLiteral("787"),
         QStringLiteral("FOREIGN KEY constraint failed")},
        true,
    };
    static const Refusals postgres = {
        {QStringLiteral("Нарушено ограничение: contacts_surname_key."), QStringLiteral("23505"),
         QStringLiteral("duplicate key value violates unique constraint \"contacts_surname_key\"")},
        {QStringLiteral("Нарушено ограничение: age."), QStringLiteral("23502"),
         QStringLiteral("null value in column \"age\"")},
        {QStringLiteral("Нарушено ограничение: contacts_company_fkey."), QStringLiteral("23503"),
         QStringLiteral("violates foreign key constraint \"contacts_company_fkey\"")},
        false,
    };
    return engine == Engine::SQLite ? sqlite : postgres;
}

// The key the database gives the next contact after it refused `refusedInserts` inserts: SQLite
// gives a refused insert's key again, as its rollback takes back the count too; a PostgreSQL
// sequence's value is used up by the statement that took it, rolled back or not.
int nextContactKey(Engine engine, int refusedInserts)
{
    constexpr int afterTheFirst = 6;
    return engine == Engine::SQLite ? afterTheFirst : afterTheFirst + refusedInserts;
}

const QString kContacts = QStringLiteral("SELECT id, surname, age, company FROM contacts ORDER BY id");
const QString kCompanies = QStringLiteral("SELECT id, name FROM companies ORDER BY id");

QStringList schema(const TestDatabase& database)
{
    return {QStringLiteral("CREATE TABLE companies (id INTEGER PRIMARY KEY, name TEXT NOT NULL)"),
            QStringLiteral("CREATE TABLE contacts (id %1, surname TEXT NOT NULL UNIQUE, "
                           "age INTEGER NOT NULL, company INTEGER REFERENCES companies(id))")
                .arg(database.generatedKey()),
            QStringLiteral("INSERT INTO companies VALUES (1, 'Ромашка'), (2, 'Лютик')"),
            QStringLiteral("INSERT INTO contacts VALUES (1, 'Иванов', 30, 1), (2, 'Петрова', 41, 2), "
                           "(3, 'Сидоров', 25, NULL), (4, 'Кузнецова', 38, 2), (5, 'Орлов', 52, 1)")};
}

const QStringList kContactsAtFirst = {"1|Иванов|30|1", "2|Петрова|41|2", "3|Сидоров|25|<null>", "4|Кузнецова|38|2",
                                      "5|Орлов|52|1"};
const QStringList kCompaniesAtFirst = {"1|Ромашка", "2|Лютик"};

} // namespace

Q_DECLARE_METATYPE(Refusal)
Q_DECLARE_METATYPE(Backend)
Q_DECLARE_METATYPE(Engine)

class SqlFailureTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<TestDatabase> file_;
    std::unique_ptr<QAbstractItemModel> table_;
    std::unique_ptr<QAbstractItemModelTester> tester_;
    std::unique_ptr<ModelAdapter> adapter_;
    std::unique_ptr<NavigatorForm> form_;
    std::unique_ptr<QSignalSpy> failures_;

    // Opens the navigator over `tableName` of a database of `engine`; a test without a server
    // ends here (skipped, or failed where CI is set), with no form.
    void open(const QString& tableName, Backend backend, Engine engine)
    {
        if (engine == Engine::SQLite) {
            file_ = std::make_unique<SqliteFile>(QStringList());
        } else {
            auto server = std::make_unique<PostgresDatabase>(QStringList());
            KARDOVIA_QTEST_REQUIRE_POSTGRES(server->schema());
            file_ = std::move(server);
        }
        for (const QString& statement : schema(*file_)) {
            file_->run(statement);
        }
        file_->keysGivenIn(QStringLiteral("contacts"), QStringLiteral("id"));
        if (backend == Backend::KeyedTable) {
            auto keyed = std::make_unique<KeyedTableModel>(nullptr, file_->db());
            QVERIFY(keyed->setTable(tableName));
            QVERIFY(keyed->select());
            adapter_ = std::make_unique<KeyedTableAdapter>(keyed.get());
            table_ = std::move(keyed);
        } else {
            auto table = std::make_unique<QSqlTableModel>(nullptr, file_->db());
            table->setTable(tableName);
            table->setEditStrategy(strategyOf(backend));
            if (engine == Engine::PostgreSQL) {
                table->setSort(0, Qt::AscendingOrder); // a server gives rows in no order of its own
            }
            QVERIFY(table->select());
            adapter_ = std::make_unique<SqlTableAdapter>(table.get());
            table_ = std::move(table);
        }
        tester_ = std::make_unique<QAbstractItemModelTester>(table_.get(),
                                                             QAbstractItemModelTester::FailureReportingMode::Fatal);
        form_ = std::make_unique<NavigatorForm>();
        failures_ = std::make_unique<QSignalSpy>(form_->navigator, &ModelNavigator::failed);
        form_->open(table_.get(), adapter_.get());
    }

    // What the model shows, a row per line.
    QStringList shown() const
    {
        QStringList rows;
        for (int r = 0; r < table_->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < table_->columnCount(); ++c) {
                const QVariant value = table_->index(r, c).data();
                cells << (value.isNull() ? QStringLiteral("<null>") : value.toString());
            }
            rows << cells.join(u'|');
        }
        return rows;
    }

    // The one message shown since the last look is `head`, the constraint `said` names and the
    // driver's own text, and the one failure announced is about `operation` of that constraint,
    // with the driver's code and words.
    void expectToldOnce(const QString& head, ModelFailure::Operation operation, const Said& said, bool wholeDetail)
    {
        QCOMPARE(form_->log.messages.size(), size_t(1));
        const MessageLog::Message message = form_->log.messages.front();
        form_->log.messages.clear();
        QCOMPARE(message.title, QStringLiteral("Ошибка!"));
        QCOMPARE(message.style, int(MessageStyle::Exclamation));
        QCOMPARE(failures_->size(), 1);
        const auto failure = failures_->takeFirst().at(0).value<ModelFailure>();
        QCOMPARE(int(failure.operation), int(operation));
        QCOMPARE(int(failure.kind), int(ModelFailure::Kind::Constraint));
        QCOMPARE(failure.nativeCode, said.nativeCode);
        QVERIFY2(failure.detail.contains(said.detail), qPrintable(failure.detail));
        if (wholeDetail) {
            QCOMPARE(failure.detail, said.detail);
        }
        QCOMPARE(message.text, head + u'\n' + said.constraint + u'\n' + failure.detail);
        QCOMPARE(failure.message, message.text);
    }

    QString toldTexts() const
    {
        QStringList texts;
        for (const MessageLog::Message& message : form_->log.messages) {
            texts << message.text;
        }
        return texts.join(QStringLiteral(" / "));
    }

    void expectNothingTold()
    {
        for (const MessageLog::Message& message : form_->log.messages) {
            QVERIFY2(false, qPrintable(QStringLiteral("told \"%1\"").arg(message.text)));
        }
        QCOMPARE(failures_->size(), 0);
    }

  private Q_SLOTS:
    void cleanup()
    {
        form_.reset();
        failures_.reset();
        adapter_.reset();
        tester_.reset();
        table_.reset();
        file_.reset();
    }

    void shouldKeepEverythingWhenRefusedAndStoreOnceOnRetry_data()
    {
        QTest::addColumn<Refusal>("refusal");
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<Engine>("engine");
        const std::pair<const char*, Backend> backends[] = {{"OnFieldChange", Backend::OnFieldChange},
                                                            {"OnRowChange", Backend::OnRowChange},
                                                            {"OnManualSubmit", Backend::OnManualSubmit},
                                                            {"KeyedTableModel", Backend::KeyedTable}};
        const std::pair<const char*, Engine> engines[] = {{"", Engine::SQLite}, {", PostgreSQL", Engine::PostgreSQL}};
        for (const auto& [over, engine] : engines) {
            for (const auto& [name, backend] : backends) {
                QTest::addRow("UNIQUE on add, %s%s", name, over) << Refusal::UniqueOnAdd << backend << engine;
                QTest::addRow("NOT NULL on edit, %s%s", name, over) << Refusal::NotNullOnEdit << backend << engine;
                QTest::addRow("foreign key on delete, %s%s", name, over)
                    << Refusal::ForeignKeyOnDelete << backend << engine;
            }
        }
    }

    void shouldKeepEverythingWhenRefusedAndStoreOnceOnRetry()
    {
        QFETCH(Refusal, refusal);
        QFETCH(Backend, backend);
        QFETCH(Engine, engine);
        const bool manual = backend == Backend::OnManualSubmit;
        const Refusals& refusals = refusalsOf(engine);
        open(refusal == Refusal::ForeignKeyOnDelete ? QStringLiteral("companies") : QStringLiteral("contacts"), backend,
             engine);
        if (form_ == nullptr) {
            return;
        }
        const QString select = refusal == Refusal::ForeignKeyOnDelete ? kCompanies : kContacts;
        const QStringList before = file_->read(select);
        const QStringList shownBefore = shown();

        // The change the database refuses, what it must say, and what it stores once mended.
        ModelFailure::Operation operation = ModelFailure::Operation::Submit;
        Said said;
        QString told; // the message box's first line
        QStringList after = before;
        QStringList kept; // what the dialog still holds after a refused ОК
        switch (refusal) {
        case Refusal::UniqueOnAdd: {
            operation = manual ? ModelFailure::Operation::Submit : ModelFailure::Operation::Add;
            said = refusals.unique;
            told = manual ? QStringLiteral("Изменения не сохранены: ошибка в записи № 6!")
                          : QStringLiteral("Запись № 6 не добавлена!");
            after << QStringLiteral("%1|Петрова-Водкина|33|2").arg(nextContactKey(engine, 1));
            const QMap<int, QString> typed = {
                {1, QStringLiteral("Петрова")}, {2, QStringLiteral("33")}, {3, QStringLiteral("2")}};
            const DialogSeen seen = driveEntry(*form_, "cmdAdd", typed, Closing::OkClick, [&](QWidget& window) {
                // Told while the dialog is open; the database and the model as they were.
                expectToldOnce(told, operation, said, refusals.wholeDetail);
                QCOMPARE(file_->read(select), before);
                QCOMPARE(shown(), shownBefore);
                QVERIFY(!form_->navigator->isDirty());
                DialogSeen retry;
                fillAndClose(window, {{1, QStringLiteral("Петрова-Водкина")}}, Closing::OkClick, retry);
                QVERIFY2(!retry.stayedOpen,
                         qPrintable(QStringLiteral("the mended record was refused: ") + toldTexts()));
            });
            QVERIFY(seen.opened);
            QCOMPARE(seen.stayedOpen, !manual);
            if (!manual) {
                QCOMPARE(seen.textsAfter, (QStringList{QString(), "Петрова", "33", "2"}));
            }
            break;
        }
        case Refusal::NotNullOnEdit: {
            operation = manual ? ModelFailure::Operation::Submit : ModelFailure::Operation::Edit;
            said = refusals.notNull;
            told = manual ? QStringLiteral("Изменения не сохранены: ошибка в записи № 1!")
                          : QStringLiteral("Запись № 1 не изменена!");
            after[0] = QStringLiteral("1|Иванов-Крымов|31|1");
            form_->navigator->toFirst();
            const QMap<int, QString> typed = {{1, QStringLiteral("Иванов-Крымов")}, {2, QString()}};
            const DialogSeen seen = driveEntry(*form_, "cmdEdit", typed, Closing::OkClick, [&](QWidget& window) {
                expectToldOnce(told, operation, said, refusals.wholeDetail);
                QCOMPARE(file_->read(select), before);
                QCOMPARE(shown(), shownBefore);
                QVERIFY(!form_->navigator->isDirty());
                DialogSeen retry;
                fillAndClose(window, {{2, QStringLiteral("31")}}, Closing::OkClick, retry);
                QVERIFY2(!retry.stayedOpen,
                         qPrintable(QStringLiteral("the mended record was refused: ") + toldTexts()));
            });
            QVERIFY(seen.opened);
            QCOMPARE(seen.stayedOpen, !manual);
            if (!manual) {
                QCOMPARE(seen.textsAfter, (QStringList{"1", "Иванов-Крымов", QString(), "1"}));
            }
            break;
        }
        case Refusal::ForeignKeyOnDelete: {
            operation = manual ? ModelFailure::Operation::Submit : ModelFailure::Operation::Delete;
            said = refusals.foreignKey;
            told = manual ? QStringLiteral("Изменения не сохранены: ошибка в записи № 1!")
                          : QStringLiteral("Запись № 1 не удалена!");
            after = QStringList{QStringLiteral("2|Лютик")};
            form_->navigator->toFirst();
            form_->log.answers.push_back(MessageResult::Yes);
            form_->click("cmdDelete");
            QCOMPARE(form_->log.messages.front().text, QStringLiteral("Вы хотите удалить текущую запись?"));
            form_->log.messages.erase(form_->log.messages.begin());
            if (!manual) {
                expectToldOnce(told, operation, said, refusals.wholeDetail);
                QCOMPARE(file_->read(select), before);
                QCOMPARE(shown(), shownBefore);
                QCOMPARE(form_->navigator->currentRow(), 0);
                // Mended: the contacts of the company go elsewhere; then deleted again.
                file_->run(QStringLiteral("UPDATE contacts SET company = 2 WHERE company = 1"));
                form_->log.answers.push_back(MessageResult::Yes);
                form_->click("cmdDelete");
                form_->log.messages.erase(form_->log.messages.begin());
            }
            break;
        }
        }
        if (QTest::currentTestFailed()) {
            return;
        }

        if (manual) {
            // The change waits; the save is refused, the database stays, the change stays.
            expectNothingTold();
            QVERIFY(form_->navigator->isDirty());
            QCOMPARE(file_->read(select), before);
            const QStringList pending = shown();
            QVERIFY(!form_->navigator->submit());
            expectToldOnce(told, operation, said, refusals.wholeDetail);
            QCOMPARE(file_->read(select), before);
            QCOMPARE(shown(), pending);
            QVERIFY(form_->navigator->isDirty());
            // Mended, and saved again.
            switch (refusal) {
            case Refusal::UniqueOnAdd: {
                QCOMPARE(adapter_->rowState(5), ModelAdapter::RowState::Inserted);
                form_->navigator->setCurrentRow(5);
                const DialogSeen seen =
                    driveEntry(*form_, "cmdEdit", {{1, QStringLiteral("Петрова-Водкина")}}, Closing::OkClick);
                QVERIFY(seen.opened && !seen.stayedOpen);
                break;
            }
            case Refusal::NotNullOnEdit: {
                QCOMPARE(adapter_->rowState(0), ModelAdapter::RowState::Changed);
                const DialogSeen seen = driveEntry(*form_, "cmdEdit", {{2, QStringLiteral("31")}}, Closing::OkClick);
                QVERIFY(seen.opened && !seen.stayedOpen);
                break;
            }
            case Refusal::ForeignKeyOnDelete:
                QCOMPARE(adapter_->rowState(0), ModelAdapter::RowState::Removed);
                file_->run(QStringLiteral("UPDATE contacts SET company = 2 WHERE company = 1"));
                break;
            }
            QVERIFY(form_->navigator->submit());
        }
        expectNothingTold();
        QCOMPARE(file_->read(select), after);
        QVERIFY(!form_->navigator->isDirty());
        QCOMPARE(shown().size(), after.size());
    }

    // A manual save whose second change is refused after the first went out: the transaction
    // is rolled back, every change stays pending (the first one too, which QSqlTableModel marks
    // clean by then), and after the mend one save stores each change exactly once.
    void shouldRollBackManualSaveRefusedMidwayAndStoreEachChangeOnceOnRetry_data()
    {
        QTest::addColumn<Engine>("engine");
        QTest::newRow("SQLite") << Engine::SQLite;
        QTest::newRow("PostgreSQL") << Engine::PostgreSQL;
    }

    void shouldRollBackManualSaveRefusedMidwayAndStoreEachChangeOnceOnRetry()
    {
        QFETCH(Engine, engine);
        open(QStringLiteral("contacts"), Backend::OnManualSubmit, engine);
        if (form_ == nullptr) {
            return;
        }
        const auto editRow = [&](int row, const QMap<int, QString>& typed) {
            form_->navigator->setCurrentRow(row);
            const DialogSeen seen = driveEntry(*form_, "cmdEdit", typed, Closing::OkClick);
            QVERIFY(seen.opened && !seen.stayedOpen);
        };
        editRow(0, {{2, QStringLiteral("31")}});
        editRow(2, {{1, QStringLiteral("Петрова")}}); // refused: Петрова is row 1's
        editRow(3, {{2, QStringLiteral("39")}});
        form_->navigator->setCurrentRow(4);
        form_->log.answers.push_back(MessageResult::Yes);
        form_->click("cmdDelete");
        form_->log.messages.clear();
        const DialogSeen added = driveEntry(
            *form_, "cmdAdd", {{1, QStringLiteral("Смирнов")}, {2, QStringLiteral("27")}, {3, QStringLiteral("2")}},
            Closing::OkClick);
        QVERIFY(added.opened && !added.stayedOpen);
        expectNothingTold();
        const QStringList pending = shown();
        QCOMPARE(pending, (QStringList{"1|Иванов|31|1", "2|Петрова|41|2", "3|Петрова|25|<null>", "4|Кузнецова|39|2",
                                       "5|Орлов|52|1", "<null>|Смирнов|27|2"}));

        QVERIFY(!form_->navigator->submit());
        expectToldOnce(QStringLiteral("Изменения не сохранены: ошибка в записи № 3!"), ModelFailure::Operation::Submit,
                       refusalsOf(engine).unique, refusalsOf(engine).wholeDetail);
        QCOMPARE(file_->read(kContacts), kContactsAtFirst);
        QCOMPARE(shown(), pending);
        const ModelAdapter::RowState states[] = {ModelAdapter::RowState::Changed, ModelAdapter::RowState::Stored,
                                                 ModelAdapter::RowState::Changed, ModelAdapter::RowState::Changed,
                                                 ModelAdapter::RowState::Removed, ModelAdapter::RowState::Inserted};
        for (int row = 0; row < 6; ++row) {
            QVERIFY2(adapter_->rowState(row) == states[row], qPrintable(QStringLiteral("row %1").arg(row)));
        }
        QVERIFY(form_->navigator->isDirty());

        editRow(2, {{1, QStringLiteral("Сидоров-Младший")}});
        QVERIFY(form_->navigator->submit());
        expectNothingTold();
        QCOMPARE(file_->read(kContacts),
                 (QStringList{"1|Иванов|31|1", "2|Петрова|41|2", "3|Сидоров-Младший|25|<null>", "4|Кузнецова|39|2",
                              QStringLiteral("%1|Смирнов|27|2").arg(nextContactKey(engine, 0))}));
        QVERIFY(!form_->navigator->isDirty());
        QCOMPARE(shown(), file_->read(kContacts));
    }
};

QTEST_MAIN(SqlFailureTest)
#include "SqlFailureTest.moc"
