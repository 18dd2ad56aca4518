// The navigator when the connection to a PostgreSQL server is lost under it: the session ended
// by the server (pg_terminate_backend on the navigator's own connection), and the server stopped
// and started again. Over a QSqlTableModel with manual changes pending, the save tells
// "Соединение с базой данных потеряно" and, answered Да, reconnects and stores every change
// exactly once and nothing else (an audit trigger counts the statements that reached the table,
// read through a connection of its own). Over the large-table model, which stores each change at
// once, the next add, edit or delete tells it, and after Да is done once on the new session.
#include "ModelWalkSupport.h"
#include "TestDatabase.h"

#include "sql/KeyedTableAdapter.h"
#include "sql/SqlTableAdapter.h"
#include "support/PostgresServerControl.h"

#include <QAbstractItemModelTester>
#include <QSqlTableModel>

#include <algorithm>
#include <memory>

using namespace kardovia;
using namespace kardovia::testing;
using kardovia::test::PostgresServerControl;

namespace {

// How the connection is lost.
enum class Loss {
    SessionEnded,   // pg_terminate_backend on the navigator's session
    ServerRestarted // the server stopped; started again while the user is asked
};

const QString kContacts = QStringLiteral("SELECT id, surname, phone, age FROM contacts ORDER BY id");
const QString kCompanies = QStringLiteral("SELECT id, name FROM companies ORDER BY id");
const QStringList kCompaniesAtFirst = {"1|Ромашка", "2|Лютик"};
constexpr int kFirstContacts = 12;

QStringList schema()
{
    QStringList statements = {
        QStringLiteral("CREATE TABLE companies (id INTEGER PRIMARY KEY, name TEXT NOT NULL)"),
        QStringLiteral("INSERT INTO companies VALUES (1, 'Ромашка'), (2, 'Лютик')"),
        QStringLiteral("CREATE TABLE contacts (id SERIAL PRIMARY KEY, surname TEXT NOT NULL, phone TEXT, age INTEGER)"),
        QStringLiteral("CREATE TABLE audit (at SERIAL, op TEXT, id INTEGER)"),
        QStringLiteral("CREATE FUNCTION audited() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                       " INSERT INTO audit (op, id) VALUES (TG_OP, CASE WHEN TG_OP = 'DELETE' THEN OLD.id"
                       " ELSE NEW.id END); RETURN NULL; END $$"),
        QStringLiteral("CREATE TRIGGER audited AFTER INSERT OR UPDATE OR DELETE ON contacts"
                       " FOR EACH ROW EXECUTE FUNCTION audited()"),
    };
    for (int id = 1; id <= kFirstContacts; ++id) {
        statements << QStringLiteral("INSERT INTO contacts (surname, phone, age) VALUES ('Фамилия %1', '555-%1', %2)")
                          .arg(id)
                          .arg(20 + id);
    }
    statements << QStringLiteral("DELETE FROM audit");
    return statements;
}

QStringList contactsAtFirst()
{
    QStringList rows;
    for (int id = 1; id <= kFirstContacts; ++id) {
        rows << QStringLiteral("%1|Фамилия %1|555-%1|%2").arg(id).arg(20 + id);
    }
    return rows;
}

} // namespace

Q_DECLARE_METATYPE(Loss)

class LostConnectionTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<PostgresDatabase> database_;
    std::unique_ptr<PostgresServerControl> server_;
    std::unique_ptr<QAbstractItemModel> model_;
    std::unique_ptr<QAbstractItemModelTester> tester_;
    std::unique_ptr<ModelAdapter> adapter_;
    std::unique_ptr<NavigatorForm> form_;
    Loss loss_ = Loss::SessionEnded;
    int lostTold_ = 0;           // questions "Соединение с базой данных потеряно" asked
    bool serverDown_ = false;    // stopped by the test and not started again yet
    bool startWhenAsked_ = true; // the server is back by the time the user answers

    // The database and, for a restart, the server's control; false when the test ends here.
    bool openDatabase()
    {
        database_ = std::make_unique<PostgresDatabase>(schema());
        if (!database_->schema().available()) {
            if (test::PostgresTestSchema::mustHaveServer()) {
                QTest::qFail(qPrintable(database_->schema().unavailable()), __FILE__, __LINE__);
            } else {
                QTest::qSkip(qPrintable(database_->schema().unavailable()), __FILE__, __LINE__);
            }
            return false;
        }
        if (loss_ == Loss::ServerRestarted) {
            server_ = std::make_unique<PostgresServerControl>(database_->reader());
            if (!server_->available()) {
                QTest::qSkip(qPrintable(server_->unavailable()), __FILE__, __LINE__);
                return false;
            }
        }
        return true;
    }

    // The form over the model through its adapter. The user answers Да to every question: to a
    // delete, and to the offer to reconnect, once the server is up again when it was stopped.
    void openForm()
    {
        tester_ = std::make_unique<QAbstractItemModelTester>(model_.get(),
                                                             QAbstractItemModelTester::FailureReportingMode::Fatal);
        form_ = std::make_unique<NavigatorForm>();
        form_->open(model_.get(), adapter_.get());
        form_->navigator->setMessageBoxFunction(
            [this](QWidget*, const QString& text, MessageStyle style, const QString& title) {
                form_->log.messages.push_back({text, static_cast<int>(style), title});
                if (text.startsWith(QStringLiteral("Соединение с базой данных потеряно"))) {
                    ++lostTold_;
                    if (serverDown_ && startWhenAsked_) {
                        QString error;
                        if (!server_->start(error)) {
                            QTest::qFail(qPrintable(error), __FILE__, __LINE__);
                        }
                        serverDown_ = false;
                    }
                }
                return style == MessageStyle::QuestionYesNoDefaultNo ? MessageResult::Yes : MessageResult::Ok;
            });
    }

    // The connection lost as the row says.
    void loseConnection()
    {
        if (loss_ == Loss::ServerRestarted) {
            QString error;
            QVERIFY2(server_->stop(error), qPrintable(error));
            serverDown_ = true;
            return;
        }
        QSqlQuery pid(database_->db());
        QVERIFY(pid.exec(QStringLiteral("SELECT pg_backend_pid()")) && pid.next());
        QSqlQuery end(database_->reader());
        // With a timeout, the call waits until the session is gone.
        QVERIFY2(end.exec(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(pid.value(0).toInt())) &&
                     end.next() && end.value(0).toBool(),
                 qPrintable(end.lastError().text()));
    }

    // What is stored, read through the reading connection, opened again after a restart.
    QStringList read(const QString& select)
    {
        QSqlDatabase reader = database_->reader();
        if (!QSqlQuery(reader).exec(QStringLiteral("SELECT 1"))) {
            reader.close();
            reader.open();
        }
        return database_->read(select);
    }

    // The statements that reached contacts, each "UPDATE 3" and the like, in the order of keys.
    QStringList audited()
    {
        QStringList lines = read(QStringLiteral("SELECT op || ' ' || id FROM audit"));
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    // The one question asked about the lost connection, and nothing else told since `from`.
    void expectAskedOnceToReconnect(size_t from)
    {
        QCOMPARE(lostTold_, 1);
        QCOMPARE(form_->log.messages.size(), from + 1);
        const MessageLog::Message& asked = form_->log.messages[from];
        QVERIFY2(asked.text.startsWith(QStringLiteral("Соединение с базой данных потеряно.\nПереподключиться?")),
                 qPrintable(asked.text));
        QCOMPARE(asked.style, int(MessageStyle::QuestionYesNoDefaultNo));
        QCOMPARE(asked.title, QStringLiteral("Ошибка!"));
    }

    static QStringList sorted(QStringList lines)
    {
        std::sort(lines.begin(), lines.end());
        return lines;
    }

  private Q_SLOTS:
    void cleanup()
    {
        if (serverDown_) {
            QString error;
            if (!server_->start(error)) {
                qWarning("%s", qPrintable(error));
            }
            serverDown_ = false;
        }
        form_.reset();
        adapter_.reset();
        tester_.reset();
        model_.reset();
        server_.reset();
        database_.reset();
        lostTold_ = 0;
        startWhenAsked_ = true;
    }

    void shouldStorePendingChangesOnceAfterReconnecting_data()
    {
        QTest::addColumn<Loss>("loss");
        QTest::newRow("session ended") << Loss::SessionEnded;
        QTest::newRow("server restarted") << Loss::ServerRestarted;
    }

    void shouldStorePendingChangesOnceAfterReconnecting()
    {
        QFETCH(Loss, loss);
        loss_ = loss;
        if (!openDatabase()) {
            return;
        }
        auto table = std::make_unique<QSqlTableModel>(nullptr, database_->db());
        table->setTable(QStringLiteral("contacts"));
        table->setEditStrategy(QSqlTableModel::OnManualSubmit);
        table->setSort(0, Qt::AscendingOrder);
        QVERIFY(table->select());
        adapter_ = std::make_unique<SqlTableAdapter>(table.get());
        model_ = std::move(table);
        openForm();

        // Pending: an edit in the dialog, an edit in the view, a delete, an add.
        form_->navigator->setCurrentRow(1);
        DialogSeen seen = driveEntry(*form_, "cmdEdit", {{2, QStringLiteral("555-22")}}, Closing::OkClick);
        QVERIFY(seen.opened && !seen.stayedOpen);
        QVERIFY(editInView(*form_, 4, 1, QStringLiteral("Петрова")));
        form_->navigator->setCurrentRow(6);
        form_->navigator->deleteRecord();
        seen = driveEntry(*form_, "cmdAdd",
                          {{1, QStringLiteral("Смирнов")}, {2, QStringLiteral("555-99")}, {3, QStringLiteral("27")}},
                          Closing::OkClick);
        QVERIFY(seen.opened && !seen.stayedOpen);
        form_->navigator->setCurrentRow(4);
        QCOMPARE(form_->label().text(), QStringLiteral("Запись № 5 из 13 *"));
        const size_t told = form_->log.messages.size(); // the delete's question
        QCOMPARE(told, size_t(1));
        QCOMPARE(read(kContacts), contactsAtFirst());

        loseConnection();
        QVERIFY2(form_->navigator->submit(), qPrintable(form_->log.messages.back().text));
        expectAskedOnceToReconnect(told);

        QStringList stored = contactsAtFirst();
        stored[1] = QStringLiteral("2|Фамилия 2|555-22|22");
        stored[4] = QStringLiteral("5|Петрова|555-5|25");
        stored.removeAt(6);
        stored << QStringLiteral("13|Смирнов|555-99|27");
        QCOMPARE(read(kContacts), stored);
        QCOMPARE(audited(), sorted({"UPDATE 2", "UPDATE 5", "DELETE 7", "INSERT 13"}));
        QCOMPARE(read(kCompanies), kCompaniesAtFirst);
        QVERIFY(!form_->navigator->isDirty());
        QCOMPARE(contents(*model_), read(kContacts));
        // The navigator on the record it stood on.
        QCOMPARE(form_->navigator->currentRow(), 4);
        QCOMPARE(form_->label().text(), QStringLiteral("Запись № 5 из 12"));
        QCOMPARE(form_->cardTexts(), (QStringList{"5", "Петрова", "555-5", "25"}));
    }

    void shouldStoreEachChangeOfTheLargeTableModelOnceAfterReconnecting_data()
    {
        QTest::addColumn<Loss>("loss");
        QTest::addColumn<QString>("operation");
        for (const char* operation : {"edit", "add", "delete"}) {
            QTest::addRow("%s, session ended", operation) << Loss::SessionEnded << operation;
        }
        QTest::addRow("edit, server restarted") << Loss::ServerRestarted << "edit";
    }

    void shouldStoreEachChangeOfTheLargeTableModelOnceAfterReconnecting()
    {
        QFETCH(Loss, loss);
        QFETCH(QString, operation);
        loss_ = loss;
        if (!openDatabase()) {
            return;
        }
        auto keyed = std::make_unique<KeyedTableModel>(nullptr, database_->db());
        keyed->setWindowSize(4); // moves read windows anew
        QVERIFY(keyed->setTable(QStringLiteral("contacts")));
        QVERIFY(keyed->select());
        adapter_ = std::make_unique<KeyedTableAdapter>(keyed.get());
        model_ = std::move(keyed);
        openForm();
        form_->navigator->setCurrentRow(8);
        QCOMPARE(form_->cardTexts(), (QStringList{"9", "Фамилия 9", "555-9", "29"}));

        loseConnection();
        QStringList stored = contactsAtFirst();
        QStringList audit;
        int row = 8;
        if (operation == u"edit") {
            const DialogSeen seen = driveEntry(*form_, "cmdEdit", {{2, QStringLiteral("555-99")}}, Closing::OkClick);
            QVERIFY(seen.opened);
            QVERIFY2(!seen.stayedOpen, qPrintable(seen.textsAfter.join(u'|')));
            stored[8] = QStringLiteral("9|Фамилия 9|555-99|29");
            audit << QStringLiteral("UPDATE 9");
        } else if (operation == u"add") {
            const DialogSeen seen =
                driveEntry(*form_, "cmdAdd",
                           {{1, QStringLiteral("Смирнов")}, {2, QStringLiteral("555-99")}, {3, QStringLiteral("27")}},
                           Closing::OkClick);
            QVERIFY(seen.opened);
            QVERIFY2(!seen.stayedOpen, qPrintable(seen.textsAfter.join(u'|')));
            stored << QStringLiteral("13|Смирнов|555-99|27");
            audit << QStringLiteral("INSERT 13");
            row = 12;
        } else {
            form_->navigator->deleteRecord(); // Да to its question, and Да to reconnect
            stored.removeAt(8);
            audit << QStringLiteral("DELETE 9");
        }
        expectAskedOnceToReconnect(operation == u"delete" ? 1 : 0);
        QCOMPARE(read(kContacts), stored);
        QCOMPARE(audited(), audit);
        QCOMPARE(read(kCompanies), kCompaniesAtFirst);
        QCOMPARE(form_->navigator->currentRow(), row);
        QCOMPARE(form_->cardTexts(), stored[row].split(u'|'));
        QCOMPARE(form_->label().text(), QStringLiteral("Запись № %1 из %2").arg(row + 1).arg(stored.size()));

        // The new session reads and writes: the last record, a far one, another edit.
        form_->navigator->toLast();
        QCOMPARE(form_->cardTexts(), stored.last().split(u'|'));
        form_->navigator->setCurrentRow(2);
        QCOMPARE(form_->cardTexts(), stored[2].split(u'|'));
        const DialogSeen seen = driveEntry(*form_, "cmdEdit", {{1, QStringLiteral("Орлов")}}, Closing::OkClick);
        QVERIFY(seen.opened && !seen.stayedOpen);
        stored[2] = QStringLiteral("3|Орлов|555-3|23");
        audit << QStringLiteral("UPDATE 3");
        QCOMPARE(read(kContacts), stored);
        QCOMPARE(audited(), sorted(audit));
        QCOMPARE(contents(*model_), stored);
        QCOMPARE(lostTold_, 1);
    }

    // Да while the server is still down: told the connection is not back, the dialog stays open
    // with what was typed and nothing is stored; once the server is back, ОК again asks again and
    // stores the change once.
    void shouldKeepTheDialogWhileTheServerStaysDown()
    {
        loss_ = Loss::ServerRestarted;
        if (!openDatabase()) {
            return;
        }
        startWhenAsked_ = false;
        auto keyed = std::make_unique<KeyedTableModel>(nullptr, database_->db());
        QVERIFY(keyed->setTable(QStringLiteral("contacts")));
        QVERIFY(keyed->select());
        adapter_ = std::make_unique<KeyedTableAdapter>(keyed.get());
        model_ = std::move(keyed);
        openForm();
        form_->navigator->setCurrentRow(3);
        loseConnection();
        const DialogSeen seen =
            driveEntry(*form_, "cmdEdit", {{2, QStringLiteral("555-44")}}, Closing::OkClick, [&](QWidget& window) {
                QCOMPARE(lostTold_, 1);
                QCOMPARE(form_->log.messages.size(), size_t(2));
                QCOMPARE(form_->log.messages[0].style, int(MessageStyle::QuestionYesNoDefaultNo));
                QVERIFY2(
                    form_->log.messages[1].text.contains(QStringLiteral("Соединение с базой данных не восстановлено.")),
                    qPrintable(form_->log.messages[1].text));
                QCOMPARE(form_->log.messages[1].style, int(MessageStyle::Exclamation));
                QString error;
                QVERIFY2(server_->start(error), qPrintable(error));
                serverDown_ = false;
                QCOMPARE(read(kContacts), contactsAtFirst());
                DialogSeen again;
                fillAndClose(window, {}, Closing::OkClick, again);
                QVERIFY(!again.stayedOpen);
            });
        QVERIFY(seen.opened);
        QCOMPARE(seen.textsAfter, (QStringList{"4", "Фамилия 4", "555-44", "24"}));
        QCOMPARE(lostTold_, 2);
        QStringList stored = contactsAtFirst();
        stored[3] = QStringLiteral("4|Фамилия 4|555-44|24");
        QCOMPARE(read(kContacts), stored);
        QCOMPARE(audited(), QStringList{"UPDATE 4"});
        QCOMPARE(form_->navigator->currentRow(), 3);
        QCOMPARE(form_->cardTexts(), stored[3].split(u'|'));
    }
};

QTEST_MAIN(LostConnectionTest)
#include "LostConnectionTest.moc"
