// The database tab over a PostgreSQL table, opened by the URL --db takes, on the tests' server
// in a schema of the test's own: a keyed table read a window at a time, reaching its last row
// and storing an edit at once; a table file imported there and exported back to its bytes.
#include "app/DatabaseTab.h"
#include "app/DemoForm.h"
#include "sql/PostgresUrl.h"
#include "support/PostgresServer.h"
#include "ui/WidgetTestSupport.h"
#include <kardovia/KeyedTableModel.h>
#include <kardovia/ModelNavigator.h>

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QUrl>

using namespace kardovia;
using namespace kardovia::testing;

namespace {
const QString kExample = QStringLiteral(KARDOVIA_EXAMPLES_DIR "/contacts.txt");
constexpr int kRows = 100000;

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
}

QString valueOf(const QSqlDatabase& db, const QString& statement)
{
    QSqlQuery query(db);
    return query.exec(statement) && query.next() ? query.value(0).toString() : query.lastError().text();
}

// The URL of the tests' server with the schema as the connection's search path and `table`.
QString urlOf(const test::PostgresTestSchema& schema, const QString& table)
{
    QString url = qEnvironmentVariable("KARDOVIA_PG");
    url += url.contains(u'?') ? u'&' : u'?';
    return url + QStringLiteral("table=") + table + QStringLiteral("&options=") +
           QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("-csearch_path=") + schema.schema()));
}
} // namespace

class DatabaseTabPostgresTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void init()
    {
        QVERIFY(dir_.isValid());
        settings_ = std::make_unique<QSettings>(dir_.filePath(QStringLiteral("form.ini")), QSettings::IniFormat);
        form_ = std::make_unique<DemoForm>(*settings_);
        log_ = MessageLog();
        log_.attach(*form_);
    }

    void cleanup()
    {
        form_.reset();
        settings_.reset();
    }

    void shouldNavigateAKeyedTableAWindowAtATime()
    {
        test::PostgresTestSchema schema;
        KARDOVIA_QTEST_REQUIRE_POSTGRES(schema);
        QSqlQuery make(schema.database());
        QVERIFY(make.exec(QStringLiteral("CREATE TABLE contacts (id serial PRIMARY KEY, \"ФИО\" text NOT NULL, "
                                         "\"Телефон\" text, \"Организация\" text)")));
        QVERIFY(make.exec(QStringLiteral("INSERT INTO contacts (\"ФИО\", \"Телефон\", \"Организация\") "
                                         "SELECT 'Контакт ' || g, '+7 900 ' || g, 'Орг ' || (g % 100) "
                                         "FROM generate_series(1, %1) g")
                              .arg(kRows)));

        QString error;
        const std::optional<PostgresUrl> url = parsePostgresUrl(urlOf(schema, QStringLiteral("contacts")), error);
        QVERIFY2(url.has_value(), qPrintable(error));
        DatabaseTab& tab = form_->databaseTab();
        QCOMPARE(tab.open(*url), QString());
        QVERIFY(tab.keyedModel() != nullptr);
        QVERIFY(tab.model() == nullptr);
        QCOMPARE(tab.tableName(), QStringLiteral("contacts"));
        QVERIFY(!tab.saveButton().isVisibleTo(&tab));
        QCOMPARE(tab.view().model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("ФИО"));
        QVERIFY(tab.cardField(0)->isReadOnly());

        tab.navigator().toLast();
        QCOMPARE(tab.navigator().currentRow(), kRows - 1);
        QCOMPARE(tab.cardField(1)->text(), QStringLiteral("Контакт %1").arg(kRows));
        tab.navigator().setCurrentRow(kRows / 2);
        QCOMPARE(tab.cardField(0)->text(), QString::number(kRows / 2 + 1));

        // An edit in the grid is in the table at once, without Сохранить.
        QVERIFY(tab.view().model()->setData(tab.view().model()->index(kRows / 2, 3), QStringLiteral("ООО «Новая»")));
        QCOMPARE(valueOf(schema.database(),
                         QStringLiteral("SELECT \"Организация\" FROM contacts WHERE id = %1").arg(kRows / 2 + 1)),
                 QStringLiteral("ООО «Новая»"));
        QVERIFY(!tab.isDirty());
        QVERIFY(log_.messages.empty());
    }

    // A URL's table that is not there, and a server that is not there, are told.
    void shouldSayWhatCannotBeOpened()
    {
        test::PostgresTestSchema schema;
        KARDOVIA_QTEST_REQUIRE_POSTGRES(schema);
        QString error;
        std::optional<PostgresUrl> url = parsePostgresUrl(urlOf(schema, QStringLiteral("nothing")), error);
        QVERIFY2(url.has_value(), qPrintable(error));
        QSqlQuery(schema.database()).exec(QStringLiteral("CREATE TABLE t (id int PRIMARY KEY)"));
        QVERIFY2(form_->databaseTab().open(*url).contains(QStringLiteral("нет таблицы «nothing»")),
                 qPrintable(form_->databaseTab().open(*url)));
        url->host = dir_.filePath(QStringLiteral("no-server"));
        QVERIFY(form_->databaseTab().open(*url).contains(QStringLiteral("нельзя открыть")));
        QVERIFY(form_->databaseTab().tableName().isEmpty());
    }

    // A table file goes into a new table of the server and back into its own bytes; one that
    // is stopped leaves no table there.
    void shouldImportAndExportOnTheServer()
    {
        test::PostgresTestSchema schema;
        KARDOVIA_QTEST_REQUIRE_POSTGRES(schema);
        QSqlQuery(schema.database()).exec(QStringLiteral("CREATE TABLE first (id int PRIMARY KEY)"));
        QString error;
        const std::optional<PostgresUrl> url = parsePostgresUrl(urlOf(schema, QStringLiteral("first")), error);
        QVERIFY2(url.has_value(), qPrintable(error));
        DatabaseTab& tab = form_->databaseTab();
        QCOMPARE(tab.open(*url), QString());

        QVERIFY(!tab.importTableFile(kExample, QStringLiteral("stopped"), [](int, int) { return false; }));
        QCOMPARE(valueOf(schema.database(), QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = '%1' "
                                                           "AND tablename = 'stopped'")
                                                .arg(schema.schema())),
                 QStringLiteral("0"));

        QVERIFY(form_->importIntoDatabase(kExample, QStringLiteral("imported")));
        QCOMPARE(tab.tableName(), QStringLiteral("imported"));
        QCOMPARE(tab.view().model()->rowCount(), 25);
        const QString exported = dir_.filePath(QStringLiteral("exported.txt"));
        QVERIFY(form_->exportDatabaseTable(exported));
        QCOMPARE(bytesOf(exported), bytesOf(kExample));
        QVERIFY(log_.messages.empty());
    }

  private:
    QTemporaryDir dir_;
    std::unique_ptr<QSettings> settings_;
    std::unique_ptr<DemoForm> form_;
    MessageLog log_;
};

QTEST_MAIN(DatabaseTabPostgresTest)
#include "DatabaseTabPostgresTest.moc"
