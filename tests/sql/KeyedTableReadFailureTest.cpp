// The large-table model under a navigator when its PostgreSQL session ends: the window the
// navigator moves into cannot be read, and the navigator tells it there as the reconnect
// question, once, rather than stand on a blank record; on Да the record is read again.
#include "sql/KeyedTableAdapter.h"
#include "sql/KeyedTableModel.h"
#include "support/PostgresServer.h"
#include "ui/ModelNavigator.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <deque>
#include <memory>

using namespace kardovia;
using namespace kardovia::test;

namespace {

struct Shown {
    QString text;
    MessageStyle style;
};

// Ends the session of `db` from `other`, as a restart of the server would.
bool endSession(const QSqlDatabase& db, const QSqlDatabase& other)
{
    QSqlQuery pid(db);
    if (!pid.exec(QStringLiteral("SELECT pg_backend_pid()")) || !pid.next()) {
        return false;
    }
    QSqlQuery end(other);
    return end.exec(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(pid.value(0).toInt()));
}

// A thousand records in "many" (id 1 to 1000, note "n" and the id) under `model`, read ten at a
// time with three windows kept, so that most of the table is read only when moved into.
bool selectMany(const QSqlDatabase& db, KeyedTableModel& model)
{
    QSqlQuery make(db);
    if (!make.exec(QStringLiteral("CREATE TABLE many (id integer PRIMARY KEY, note text)")) ||
        !make.exec(QStringLiteral("INSERT INTO many SELECT i, 'n' || i FROM generate_series(1, 1000) i"))) {
        qWarning("%s", qPrintable(make.lastError().text()));
        return false;
    }
    model.setWindowSize(10);
    model.setWindowLimit(3);
    return model.setTable(QStringLiteral("many")) && model.select();
}

} // namespace

class KeyedTableReadFailureTest : public QObject {
    Q_OBJECT

  private slots:
    void shouldAskToReconnectAtTheMoveIntoWhatCannotBeRead_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Да") << true;
        QTest::newRow("Нет") << false;
    }

    void shouldAskToReconnectAtTheMoveIntoWhatCannotBeRead()
    {
        QFETCH(bool, yes);
        PostgresTestSchema server;
        KARDOVIA_QTEST_REQUIRE_POSTGRES(server);
        const QSqlDatabase db = server.database();
        const QSqlDatabase other = server.openConnection(QStringLiteral("other"));
        KeyedTableModel model(nullptr, db);
        QVERIFY(selectMany(db, model));
        KeyedTableAdapter adapter(&model);
        ModelNavigator navigator;
        std::vector<Shown> shown;
        std::deque<MessageResult> answers{yes ? MessageResult::Yes : MessageResult::No};
        navigator.setMessageBoxFunction([&](QWidget*, const QString& text, MessageStyle style, const QString&) {
            shown.push_back({text, style});
            if (answers.empty()) {
                return MessageResult::Ok;
            }
            const MessageResult answer = answers.front();
            answers.pop_front();
            return answer;
        });
        navigator.setAdapter(&adapter);
        navigator.show();
        QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("n1"));

        QVERIFY(endSession(db, other));
        navigator.toLast();
        QCOMPARE(navigator.currentRow(), 999);
        // The form's fields read the record moved to.
        QVERIFY(!model.index(navigator.currentRow(), 1).data().isValid());
        QTRY_VERIFY(!shown.empty());
        QCOMPARE(shown.front().style, MessageStyle::QuestionYesNoDefaultNo);
        QVERIFY2(
            shown.front().text.startsWith(QStringLiteral("Соединение с базой данных потеряно.\nПереподключиться?")),
            qPrintable(shown.front().text));
        if (yes) {
            // Read anew on the connection opened again: the record moved to, not a blank one.
            QCOMPARE(shown.size(), std::size_t(1));
            QCOMPARE(navigator.currentRow(), 999);
            QCOMPARE(model.index(999, 1).data().toString(), QStringLiteral("n1000"));
        } else {
            // What stays undone is told, and the views' reads at the same record are not again.
            QCOMPARE(shown.size(), std::size_t(2));
            QCOMPARE(shown.back().style, MessageStyle::Exclamation);
            (void)model.index(500, 1).data();
            QTest::qWait(50);
            QCOMPARE(shown.size(), std::size_t(2));
        }
    }

    // Asked again after Нет, the question tells the connection as it is now, not the server's
    // words from when it ended; the first question ends with those words and no empty "()".
    void shouldTellTheConnectionAsItIsNowWhenAskingAgain()
    {
        PostgresTestSchema server;
        KARDOVIA_QTEST_REQUIRE_POSTGRES(server);
        const QSqlDatabase db = server.database();
        const QSqlDatabase other = server.openConnection(QStringLiteral("other"));
        KeyedTableModel model(nullptr, db);
        QVERIFY(selectMany(db, model));
        KeyedTableAdapter adapter(&model);
        ModelNavigator navigator;
        QStringList questions;
        navigator.setMessageBoxFunction([&](QWidget*, const QString& text, MessageStyle style, const QString&) {
            if (style == MessageStyle::QuestionYesNoDefaultNo) {
                questions.append(text);
                return MessageResult::No;
            }
            return MessageResult::Ok;
        });
        navigator.setAdapter(&adapter);
        navigator.show();

        QVERIFY(endSession(db, other));
        navigator.toLast();
        QTRY_COMPARE(questions.size(), 1);
        QVERIFY2(questions[0].contains(QStringLiteral("terminating connection")), qPrintable(questions[0]));
        QVERIFY2(!questions[0].endsWith(QStringLiteral("()")), qPrintable(questions[0]));

        navigator.setCurrentRow(500);
        QTRY_COMPARE(questions.size(), 2);
        QVERIFY2(!questions[1].contains(QStringLiteral("terminating connection")), qPrintable(questions[1]));
        QVERIFY2(questions[1].endsWith(QStringLiteral("\nНет соединения с базой данных")), qPrintable(questions[1]));

        ModelFailure failure;
        QVERIFY(!adapter.updateRecord(500, {{1, QStringLiteral("changed")}}, failure));
        QCOMPARE(failure.kind, ModelFailure::Kind::ConnectionLost);
        QCOMPARE(failure.detail, QStringLiteral("Нет соединения с базой данных"));
    }
};

QTEST_MAIN(KeyedTableReadFailureTest)
#include "KeyedTableReadFailureTest.moc"
