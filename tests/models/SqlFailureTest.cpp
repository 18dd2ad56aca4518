// What the navigator does when SQLite refuses a change, in each edit strategy: a UNIQUE value
// on add, a NOT NULL field on edit, a foreign key on delete, and a manual save that fails in
// its middle. Each time the user is told what failed, the database is as it was, nothing the
// user asked for is lost, and once the cause is mended a retry stores every change once.
#include "ModelWalkSupport.h"
#include "SqliteFile.h"

#include "sql/SqlTableAdapter.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QSqlTableModel>

#include <memory>

using namespace kardovia;
using namespace kardovia::testing;

namespace {

enum class Refusal { UniqueOnAdd, NotNullOnEdit, ForeignKeyOnDelete };

const QString kContacts = QStringLiteral("SELECT id, surname, age, company FROM contacts ORDER BY id");
const QString kCompanies = QStringLiteral("SELECT id, name FROM companies ORDER BY id");

QStringList schema()
{
    return {QStringLiteral("CREATE TABLE companies (id INTEGER PRIMARY KEY, name TEXT NOT NULL)"),
            QStringLiteral("CREATE TABLE contacts (id INTEGER PRIMARY KEY AUTOINCREMENT, surname TEXT NOT NULL UNIQUE, "
                           "age INTEGER NOT NULL, company INTEGER REFERENCES companies(id))"),
            QStringLiteral("INSERT INTO companies VALUES (1, 'Ромашка'), (2, 'Лютик')"),
            QStringLiteral("INSERT INTO contacts VALUES (1, 'Иванов', 30, 1), (2, 'Петрова', 41, 2), "
                           "(3, 'Сидоров', 25, NULL), (4, 'Кузнецова', 38, 2), (5, 'Орлов', 52, 1)")};
}

const QStringList kContactsAtFirst = {"1|Иванов|30|1", "2|Петрова|41|2", "3|Сидоров|25|<null>", "4|Кузнецова|38|2",
                                      "5|Орлов|52|1"};
const QStringList kCompaniesAtFirst = {"1|Ромашка", "2|Лютик"};

} // namespace

Q_DECLARE_METATYPE(Refusal)
Q_DECLARE_METATYPE(QSqlTableModel::EditStrategy)

class SqlFailureTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<SqliteFile> file_;
    std::unique_ptr<QSqlTableModel> table_;
    std::unique_ptr<QAbstractItemModelTester> tester_;
    std::unique_ptr<SqlTableAdapter> adapter_;
    std::unique_ptr<NavigatorForm> form_;
    std::unique_ptr<QSignalSpy> failures_;

    void open(const QString& tableName, QSqlTableModel::EditStrategy strategy)
    {
        file_ = std::make_unique<SqliteFile>(schema());
        // The key takes no edits: with an editable key left empty an add goes wrong of its own
        // (see ModelChangesTest).
        table_ = std::make_unique<GeneratedKeyTableModel>(nullptr, file_->db());
        table_->setTable(tableName);
        table_->setEditStrategy(strategy);
        QVERIFY(table_->select());
        tester_ = std::make_unique<QAbstractItemModelTester>(table_.get(),
                                                             QAbstractItemModelTester::FailureReportingMode::Fatal);
        adapter_ = std::make_unique<SqlTableAdapter>(table_.get());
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

    // The one message shown since the last look is `text`, and the one failure announced is
    // about `operation` of a constraint the driver names with `nativeCode` and its own words
    // `detail`.
    void expectToldOnce(const QString& text, ModelFailure::Operation operation, const QString& nativeCode,
                        const QString& detail)
    {
        QCOMPARE(form_->log.messages.size(), size_t(1));
        const MessageLog::Message message = form_->log.messages.front();
        form_->log.messages.clear();
        QCOMPARE(message.text, text);
        QCOMPARE(message.title, QStringLiteral("Ошибка!"));
        QCOMPARE(message.style, int(MessageStyle::Exclamation));
        QCOMPARE(failures_->size(), 1);
        const auto failure = failures_->takeFirst().at(0).value<ModelFailure>();
        QCOMPARE(int(failure.operation), int(operation));
        QCOMPARE(int(failure.kind), int(ModelFailure::Kind::Constraint));
        QCOMPARE(failure.nativeCode, nativeCode);
        QVERIFY2(failure.detail.contains(detail), qPrintable(failure.detail));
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
        QTest::addColumn<QSqlTableModel::EditStrategy>("strategy");
        const std::pair<const char*, QSqlTableModel::EditStrategy> strategies[] = {
            {"OnFieldChange", QSqlTableModel::OnFieldChange},
            {"OnRowChange", QSqlTableModel::OnRowChange},
            {"OnManualSubmit", QSqlTableModel::OnManualSubmit}};
        for (const auto& [name, strategy] : strategies) {
            QTest::addRow("UNIQUE on add, %s", name) << Refusal::UniqueOnAdd << strategy;
            QTest::addRow("NOT NULL on edit, %s", name) << Refusal::NotNullOnEdit << strategy;
            QTest::addRow("foreign key on delete, %s", name) << Refusal::ForeignKeyOnDelete << strategy;
        }
    }

    void shouldKeepEverythingWhenRefusedAndStoreOnceOnRetry()
    {
        QFETCH(Refusal, refusal);
        QFETCH(QSqlTableModel::EditStrategy, strategy);
        const bool manual = strategy == QSqlTableModel::OnManualSubmit;
        open(refusal == Refusal::ForeignKeyOnDelete ? QStringLiteral("companies") : QStringLiteral("contacts"),
             strategy);
        const QString select = refusal == Refusal::ForeignKeyOnDelete ? kCompanies : kContacts;
        const QStringList before = file_->read(select);
        const QStringList shownBefore = shown();

        // The change the database refuses, what it must say, and what it stores once mended.
        ModelFailure::Operation operation = ModelFailure::Operation::Submit;
        QString nativeCode;
        QString detail;
        QString told; // the message box's text
        QStringList after = before;
        QStringList kept; // what the dialog still holds after a refused ОК
        switch (refusal) {
        case Refusal::UniqueOnAdd: {
            operation = manual ? ModelFailure::Operation::Submit : ModelFailure::Operation::Add;
            nativeCode = QStringLiteral("2067");
            detail = QStringLiteral("UNIQUE constraint failed: contacts.surname");
            told = QStringLiteral("%1\nНарушено ограничение: surname.\n%2")
                       .arg(manual ? QStringLiteral("Изменения не сохранены: ошибка в записи № 6!")
                                   : QStringLiteral("Запись № 6 не добавлена!"),
                            detail);
            after << QStringLiteral("6|Петрова-Водкина|33|2");
            const QMap<int, QString> typed = {
                {1, QStringLiteral("Петрова")}, {2, QStringLiteral("33")}, {3, QStringLiteral("2")}};
            const DialogSeen seen = driveEntry(*form_, "cmdAdd", typed, Closing::OkClick, [&](QWidget& window) {
                // Told while the dialog is open; the database and the model as they were.
                expectToldOnce(told, operation, nativeCode, detail);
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
            nativeCode = QStringLiteral("1299");
            detail = QStringLiteral("NOT NULL constraint failed: contacts.age");
            told = QStringLiteral("%1\nНарушено ограничение: age.\n%2")
                       .arg(manual ? QStringLiteral("Изменения не сохранены: ошибка в записи № 1!")
                                   : QStringLiteral("Запись № 1 не изменена!"),
                            detail);
            after[0] = QStringLiteral("1|Иванов-Крымов|31|1");
            form_->navigator->toFirst();
            const QMap<int, QString> typed = {{1, QStringLiteral("Иванов-Крымов")}, {2, QString()}};
            const DialogSeen seen = driveEntry(*form_, "cmdEdit", typed, Closing::OkClick, [&](QWidget& window) {
                expectToldOnce(told, operation, nativeCode, detail);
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
            nativeCode = QStringLiteral("787");
            detail = QStringLiteral("FOREIGN KEY constraint failed");
            // SQLite names no constraint for a foreign key.
            told = QStringLiteral("%1\nНарушено ограничение данных.\n%2")
                       .arg(manual ? QStringLiteral("Изменения не сохранены: ошибка в записи № 1!")
                                   : QStringLiteral("Запись № 1 не удалена!"),
                            detail);
            after = QStringList{QStringLiteral("2|Лютик")};
            form_->navigator->toFirst();
            form_->log.answers.push_back(MessageResult::Yes);
            form_->click("cmdDelete");
            QCOMPARE(form_->log.messages.front().text, QStringLiteral("Вы хотите удалить текущую запись?"));
            form_->log.messages.erase(form_->log.messages.begin());
            if (!manual) {
                expectToldOnce(told, operation, nativeCode, detail);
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
            expectToldOnce(told, operation, nativeCode, detail);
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
    void shouldRollBackManualSaveRefusedMidwayAndStoreEachChangeOnceOnRetry()
    {
        open(QStringLiteral("contacts"), QSqlTableModel::OnManualSubmit);
        QVERIFY(!QTest::currentTestFailed());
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
        form_->navigator->toFirst(); // a deleted record refuses an add (see ModelChangesTest)
        const DialogSeen added = driveEntry(
            *form_, "cmdAdd", {{1, QStringLiteral("Смирнов")}, {2, QStringLiteral("27")}, {3, QStringLiteral("2")}},
            Closing::OkClick);
        QVERIFY(added.opened && !added.stayedOpen);
        expectNothingTold();
        const QStringList pending = shown();
        QCOMPARE(pending, (QStringList{"1|Иванов|31|1", "2|Петрова|41|2", "3|Петрова|25|<null>", "4|Кузнецова|39|2",
                                       "5|Орлов|52|1", "<null>|Смирнов|27|2"}));

        QVERIFY(!form_->navigator->submit());
        expectToldOnce(QStringLiteral("Изменения не сохранены: ошибка в записи № 3!\nНарушено ограничение: surname.\n"
                                      "UNIQUE constraint failed: contacts.surname"),
                       ModelFailure::Operation::Submit, QStringLiteral("2067"),
                       QStringLiteral("UNIQUE constraint failed: contacts.surname"));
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
        QCOMPARE(file_->read(kContacts), (QStringList{"1|Иванов|31|1", "2|Петрова|41|2", "3|Сидоров-Младший|25|<null>",
                                                      "4|Кузнецова|39|2", "6|Смирнов|27|2"}));
        QVERIFY(!form_->navigator->isDirty());
        QCOMPARE(shown(), file_->read(kContacts));
    }
};

QTEST_MAIN(SqlFailureTest)
#include "SqlFailureTest.moc"
