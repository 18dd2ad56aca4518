// The database tab over a server's tables of hostile and odd names that have a key of one
// column: the large-table model quotes every name, so each is shown (never refused for its
// signs), changed and exported, and every other table stays whole.
#include "app/DatabaseTab.h"
#include "sql/HostileNames.h"
#include "support/PostgresServer.h"
#include <kardovia/KeyedTableModel.h>
#include <kardovia/StandaloneTable.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace kardovia;

namespace {

QString quoted(QString name)
{
    return u'"' + name.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

bool exec(const QSqlDatabase& db, const QString& statement)
{
    QSqlQuery query(db);
    if (!query.exec(statement)) {
        qWarning("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
        return false;
    }
    return true;
}

} // namespace

class DatabaseTabKeyedNamesTest : public QObject {
    Q_OBJECT

  private slots:
    void shouldShowAKeyedTableOfEveryName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("asTable");
        for (const test::HostileName& name : test::hostileNames()) {
            QTest::addRow("table: %s", name.tag) << name.name << true;
            QTest::addRow("column: %s", name.tag) << name.name << false;
        }
    }

    // A table of the name, or a table with a column of the name, keyed by a column of its own.
    void shouldShowAKeyedTableOfEveryName()
    {
        QFETCH(QString, name);
        QFETCH(bool, asTable);
        test::PostgresTestSchema server;
        KARDOVIA_QTEST_REQUIRE_POSTGRES(server);
        const QSqlDatabase db = server.database();
        QVERIFY(test::makeVictims(db));
        const QString table = asTable ? name : QStringLiteral("plain");
        QVERIFY(exec(db, QStringLiteral("CREATE TABLE %1 (%2 TEXT, code TEXT PRIMARY KEY)")
                             .arg(quoted(table), quoted(asTable ? QStringLiteral("value") : name))));
        QVERIFY(exec(db, QStringLiteral("INSERT INTO %1 VALUES ('shown', 'a')").arg(quoted(table))));

        PostgresUrl url = server.address();
        url.table = table;
        url.options << QStringLiteral("options='-csearch_path=%1'").arg(server.schema());
        DatabaseTab tab;
        const QString refused = tab.open(url);
        QVERIFY2(refused.isEmpty(), qPrintable(refused));
        QCOMPARE(tab.tableName(), table);
        KeyedTableModel* model = tab.keyedModel();
        QVERIFY(model != nullptr);
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), asTable ? QStringLiteral("value") : name);
        QCOMPARE(model->data(model->index(0, 0)).toString(), QStringLiteral("shown"));
        QVERIFY2(model->setData(model->index(0, 0), QStringLiteral("changed")), qPrintable(model->lastError().text()));

        QTemporaryDir dir;
        const QString exported = dir.filePath(QStringLiteral("exported.txt"));
        QCOMPARE(tab.exportTableFile(exported), 1);
        const StandaloneTable file = StandaloneTable::read(exported.toStdU16String());
        QCOMPARE(std::u16string(file.cell(1, 1)), std::u16string(u"changed"));
        QCOMPARE(test::harmedVictims(db), QStringList());
    }
};

QTEST_MAIN(DatabaseTabKeyedNamesTest)
#include "DatabaseTabKeyedNamesTest.moc"
