// Two demos on one PostgreSQL table, as two desks open it with --db: the tab installs the change
// trigger where the user may, and each tab shows the other's stores without any action.
#include "app/DatabaseTab.h"
#include "sql/PostgresUrl.h"
#include "support/PostgresServer.h"
#include <kardovia/KeyedTableModel.h>
#include <kardovia/ModelNavigator.h>

#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>
#include <QUrl>

using namespace kardovia;

namespace {

QString urlOf(const test::PostgresTestSchema& schema, const QString& table)
{
    QString url = qEnvironmentVariable("KARDOVIA_PG");
    url += url.contains(u'?') ? u'&' : u'?';
    return url + QStringLiteral("table=") + table + QStringLiteral("&options=") +
           QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("-csearch_path=") + schema.schema()));
}

QString label(const DatabaseTab& tab)
{
    return tab.navigator().findChild<QLabel*>(QStringLiteral("lblNum"))->text();
}

} // namespace

class DatabaseTabLiveTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void twoDemosSeeEachOthersChanges()
    {
        test::PostgresTestSchema schema;
        KARDOVIA_QTEST_REQUIRE_POSTGRES(schema);
        QSqlQuery make(schema.database());
        QVERIFY(make.exec(QStringLiteral("CREATE TABLE contacts (id serial PRIMARY KEY, name text NOT NULL)")));
        QVERIFY(make.exec(QStringLiteral("INSERT INTO contacts (name) SELECT 'Контакт ' || g "
                                         "FROM generate_series(1, 300) g")));
        QString error;
        const std::optional<PostgresUrl> url = parsePostgresUrl(urlOf(schema, QStringLiteral("contacts")), error);
        QVERIFY2(url.has_value(), qPrintable(error));

        DatabaseTab first;
        DatabaseTab second;
        for (DatabaseTab* tab : {&first, &second}) {
            tab->setMessageBoxFunction([](QWidget*, const QString& text, MessageStyle, const QString&) {
                qWarning("unexpected box: %s", qPrintable(text));
                return MessageResult::Ok;
            });
            QCOMPARE(tab->open(*url), QString());
            static_cast<QWidget*>(tab)->show();
            QVERIFY(tab->navigator().liveChanges());
            QVERIFY(tab->keyedModel() != nullptr);
        }
        QTRY_COMPARE(label(first), QStringLiteral("Запись № 1 из 300"));
        second.navigator().setCurrentRow(1);

        // An edit stored at the first desk shows in the second's grid, card and navigator.
        KeyedTableModel& mine = *first.keyedModel();
        QVERIFY(mine.setData(mine.index(1, 1), QStringLiteral("Изменено первым")));
        QTRY_COMPARE(second.cardField(1)->text(), QStringLiteral("Изменено первым"));
        QCOMPARE(second.keyedModel()->index(1, 1).data().toString(), QStringLiteral("Изменено первым"));

        // A record added at the second desk counts at the first, which stays on its record.
        first.navigator().setCurrentRow(5);
        QVERIFY(second.keyedModel()->insertRecord({{1, QStringLiteral("Добавлено вторым")}}));
        QTRY_COMPARE(label(first), QStringLiteral("Запись № 6 из 301"));
        QCOMPARE(first.keyedModel()->keyOf(first.navigator().currentRow()).toInt(), 6);
    }
};

QTEST_MAIN(DatabaseTabLiveTest)
#include "DatabaseTabLiveTest.moc"
