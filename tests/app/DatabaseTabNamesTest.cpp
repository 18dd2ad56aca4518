// The database tab over tables of hostile and odd names, in an SQLite file and on the tests'
// PostgreSQL server: each opened by its name (and an SQLite file's first table without one),
// imported into and exported, shown or refused with the reason, and every other table whole.
// A key the user typed goes into the export, a generated one does not.
#include "app/DatabaseTab.h"
#include "sql/HostileNames.h"
#include "support/PostgresServer.h"
#include <kardovia/DatabaseError.h>
#include <kardovia/Error.h>
#include <kardovia/StandaloneTable.h>

#include <QFile>
#include <QLabel>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kardovia;

namespace {
// The path is joined from adjacent string literals, so the build must define KARDOVIA_EXAMPLES_DIR
// as a string literal. The import test reads this file twice: as the source and as the bytes its
// export must reproduce.
const QString kExample = QStringLiteral(KARDOVIA_EXAMPLES_DIR "/contacts.txt");

// Makes an SQL identifier: inner double quotes are doubled, so a"b becomes "a""b" and cannot end
// the identifier early. The name is taken by value because replace() changes it in place.
QString quoted(QString name)
{
    return u'"' + name.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Reports failure by its result because QVERIFY expands to a bare return and cannot stand in a
// function returning bool. Callers wrap the call in QVERIFY, and the warning keeps the statement
// and the driver's reason.
bool exec(const QSqlDatabase& db, const QString& statement)
{
    QSqlQuery query(db);
    if (!query.exec(statement)) {
        qWarning("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
        return false;
    }
    return true;
}

// A table of `name` with a column of that name, holding one row, and the victims around it.
bool makeTables(const QSqlDatabase& db, const QString& name)
{
    // Both names go into one arg() call, which fills the places in a single pass. With chained
    // calls, a name that itself holds %2 would be filled in again. The && chain stops at the first
    // failure, and the named table is created before the victims.
    return exec(db, QStringLiteral("CREATE TABLE %1 (%2 TEXT, other TEXT)").arg(quoted(name), quoted(name))) &&
           exec(db, QStringLiteral("INSERT INTO %1 VALUES ('shown', 'row')").arg(quoted(name))) &&
           test::makeVictims(db);
}

// Shown with its one row, or refused saying which signs the name may not hold.
void checkShownOrRefused(const DatabaseTab& tab, const QString& name, const QString& refused)
{
    // An empty `refused` means that the tab opened the table. A failed check here returns from
    // this helper only; the test function calling it goes on, with the failure recorded.
    if (refused.isEmpty()) {
        QCOMPARE(tab.tableName(), name);
        QVERIFY(tab.model() != nullptr);
        QCOMPARE(tab.model()->rowCount(), 1);
        QCOMPARE(tab.model()->data(tab.model()->index(0, 0)).toString(), QStringLiteral("shown"));
    } else {
        // A refusal must say that something is "not supported" and repeat the name, so an
        // unrelated error, such as a failed connection, does not pass for one.
        QVERIFY2(refused.contains(QStringLiteral("не поддерживаются")), qPrintable(refused));
        QVERIFY2(refused.contains(name), qPrintable(refused));
    }
}

// The victims of the SQLite file at `path`, read on a connection of their own.
QStringList harmedInFile(const QString& path)
{
    QStringList harmed;
    {
        // The inner block ends the life of this handle before removeDatabase() runs; Qt warns
        // about a connection that is still in use when a QSqlDatabase copy of it remains.
        QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("checker"));
        file.setDatabaseName(path);
        // A file that cannot be opened gives a non-empty list, so the callers' comparison with an
        // empty one fails instead of passing as "nothing harmed".
        harmed = file.open() ? test::harmedVictims(file) : QStringList{QStringLiteral("(no file)")};
        file.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("checker"));
    return harmed;
}

// Runs the action and gives the description of the Error it threw, or an empty string when it
// threw none, the same convention as the result of DatabaseTab::open(). Exceptions of other types
// pass through.
QString describe(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Error& error) {
        return QString::fromStdU16String(error.description());
    }
    return {};
}
} // namespace

class DatabaseTabNamesTest : public QObject {
    Q_OBJECT

  private:
    // One directory serves the whole run and is deleted with the test object. Database files are
    // numbered in it, while exported.txt is written anew by each row that exports.
    QTemporaryDir dir_;
    int made_ = 0;

    // Counts up before naming, so the first file is names-1.sqlite and no row meets the tables of
    // an earlier one.
    QString sqliteFile() { return dir_.filePath(QStringLiteral("names-%1.sqlite").arg(++made_)); }

  private Q_SLOTS:
    // Qt Test calls the function with the _data suffix first and then runs the test once for each
    // row. The rows have to supply the columns that QFETCH reads below: `postgres` and `name`.
    void shouldOpenEveryNameOrRefuseIt_data() { test::addHostileNameRows(); }

    void shouldOpenEveryNameOrRefuseIt()
    {
        QFETCH(bool, postgres);
        QFETCH(QString, name);
        DatabaseTab tab;
        QString refused;
        QString path;
        // Declared outside the branch because the schema has to outlive it: the check for harmed
        // victims at the end still uses its connection.
        std::unique_ptr<test::PostgresTestSchema> server;
        if (postgres) {
            server = std::make_unique<test::PostgresTestSchema>();
            KARDOVIA_QTEST_REQUIRE_POSTGRES(*server);
            QVERIFY(makeTables(server->database(), name));
            PostgresUrl url = server->address();
            url.table = name;
            // Sets the search path of the tab's own connection to the test schema, so that
            // unqualified table names resolve there.
            url.options << QStringLiteral("options='-csearch_path=%1'").arg(server->schema());
            refused = tab.open(url);
        } else {
            path = sqliteFile();
            {
                QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
                file.setDatabaseName(path);
                QVERIFY(file.open());
                QVERIFY(makeTables(file, name)); // the file's first table
                file.close();
            }
            // Done once the block has destroyed the handle, and before the tab opens the file. It
            // also frees the name "maker" for the next row.
            QSqlDatabase::removeDatabase(QStringLiteral("maker"));
            refused = tab.open(path);
            // The table found without a name is checked before `refused` is overwritten by the
            // second open, which asks for the same table by name.
            checkShownOrRefused(tab, name, refused);
            refused = tab.open(path, name);
        }
        checkShownOrRefused(tab, name, refused);
        if (refused.isEmpty()) {
            const QString exported = dir_.filePath(QStringLiteral("exported.txt"));
            tab.exportTableFile(exported);
            const StandaloneTable file = StandaloneTable::read(exported.toStdU16String());
            // The exported file is read back independently of the tab. Its cells are numbered from
            // 1, so cell(1, 1) is what the model shows at index(0, 0).
            QCOMPARE(file.records(), 1);
            QCOMPARE(std::u16string(file.cell(1, 1)), std::u16string(u"shown"));
        }
        // Checked after a refusal as well: a name that was turned down must not have touched
        // another table on the way.
        QCOMPARE(postgres ? test::harmedVictims(server->database()) : harmedInFile(path), QStringList());
    }

    void shouldShowEveryColumnNameOrRefuseIt_data() { test::addHostileNameRows(); }

    // A plain table with a column of the name: its own values shown, never another table's,
    // or the table refused naming the column.
    void shouldShowEveryColumnNameOrRefuseIt()
    {
        QFETCH(bool, postgres);
        QFETCH(QString, name);
        DatabaseTab tab;
        QString refused;
        QString path;
        std::unique_ptr<test::PostgresTestSchema> server;
        // Only the column carries the odd name here; the table is always "plain", so a refusal can
        // come from the column alone.
        const QString make = QStringLiteral("CREATE TABLE plain (%1 TEXT, other TEXT)").arg(quoted(name));
        const QString fill = QStringLiteral("INSERT INTO plain VALUES ('shown', 'row')");
        if (postgres) {
            server = std::make_unique<test::PostgresTestSchema>();
            KARDOVIA_QTEST_REQUIRE_POSTGRES(*server);
            QVERIFY(exec(server->database(), make) && exec(server->database(), fill));
            QVERIFY(test::makeVictims(server->database()));
            PostgresUrl url = server->address();
            url.table = QStringLiteral("plain");
            url.options << QStringLiteral("options='-csearch_path=%1'").arg(server->schema());
            refused = tab.open(url);
        } else {
            path = sqliteFile();
            {
                QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
                file.setDatabaseName(path);
                QVERIFY(file.open());
                QVERIFY(exec(file, make) && exec(file, fill));
                QVERIFY(test::makeVictims(file));
                file.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("maker"));
            refused = tab.open(path, QStringLiteral("plain"));
        }
        if (refused.isEmpty()) {
            QVERIFY(tab.model() != nullptr);
            QCOMPARE(tab.model()->rowCount(), 1);
            QCOMPARE(tab.model()->columnCount(), 2);
            QCOMPARE(tab.model()->data(tab.model()->index(0, 0)).toString(), QStringLiteral("shown"));
            // The ordinary column beside the odd one must keep its own value too, which shows that
            // the name neither shifted nor replaced its neighbours in the query.
            QCOMPARE(tab.model()->data(tab.model()->index(0, 1)).toString(), QStringLiteral("row"));
        } else {
            // The message has to name the column inside its quotation marks, not merely say that
            // the table was refused.
            QVERIFY2(refused.contains(QStringLiteral("столбца «") + name + QStringLiteral("»")), qPrintable(refused));
        }
        QCOMPARE(postgres ? test::harmedVictims(server->database()) : harmedInFile(path), QStringList());
    }

    // --db URL without a table shows the server's first table, which may have any name.
    void shouldRefuseAServersFirstTableOfAHostileName()
    {
        test::PostgresTestSchema server;
        KARDOVIA_QTEST_REQUIRE_POSTGRES(server);
        // Pasted unescaped into a single-quoted SQL literal, this name would close the literal
        // after the a and begin a DROP TABLE statement of its own, with the rest commented out.
        QVERIFY(makeTables(server.database(), QStringLiteral("a'; drop table victim; --")));
        PostgresUrl url = server.address();
        url.options << QStringLiteral("options='-csearch_path=%1'").arg(server.schema());
        DatabaseTab tab;
        const QString refused = tab.open(url);
        checkShownOrRefused(tab, QStringLiteral("a'; drop table victim; --"), refused);
        // The helper above accepts either outcome; this line demands the refusal.
        QVERIFY(!refused.isEmpty());
        QCOMPARE(test::harmedVictims(server.database()), QStringList());
    }

    void shouldImportUnderEveryNameOrRefuseIt_data() { test::addHostileNameRows(); }

    // The name the import proposes is the file's base name, which may be anything.
    void shouldImportUnderEveryNameOrRefuseIt()
    {
        QFETCH(bool, postgres);
        QFETCH(QString, name);
        DatabaseTab tab;
        std::unique_ptr<test::PostgresTestSchema> server;
        if (postgres) {
            server = std::make_unique<test::PostgresTestSchema>();
            KARDOVIA_QTEST_REQUIRE_POSTGRES(*server);
            // Gives the tab a table to open before the import, since neither branch names one.
            QVERIFY(exec(server->database(), "CREATE TABLE first (v TEXT)"));
            QVERIFY(test::makeVictims(server->database()));
            PostgresUrl url = server->address();
            url.options << QStringLiteral("options='-csearch_path=%1'").arg(server->schema());
            QCOMPARE(tab.open(url), QString());
        } else {
            const QString path = sqliteFile();
            {
                QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
                file.setDatabaseName(path);
                QVERIFY(file.open());
                QVERIFY(exec(file, "CREATE TABLE first (v TEXT)"));
                QVERIFY(test::makeVictims(file));
                file.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("maker"));
            QCOMPARE(tab.open(path), QString());
        }
        // QVERIFY inside the lambda returns from the lambda only. An import that reports false
        // without throwing therefore records a failure, leaves `refused` empty and lets the test
        // go on.
        const QString refused = describe([&] { QVERIFY(tab.importTableFile(kExample, name)); });
        if (refused.isEmpty()) {
            QCOMPARE(tab.tableName(), name);
            const QString exported = dir_.filePath(QStringLiteral("exported.txt"));
            tab.exportTableFile(exported);
            QFile a(exported);
            QFile b(kExample);
            QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            // Import followed by export must give back the example byte for byte, so counts,
            // quoting, line ends and encoding are all covered by one comparison.
            QCOMPARE(a.readAll(), b.readAll());
        } else {
            QVERIFY2(refused.contains(QStringLiteral("не поддерживаются")), qPrintable(refused));
        }
        QCOMPARE(test::harmedVictims(tab.database()), QStringList());
    }

    // A server that takes the connection and never says a word: the tab gives up after the
    // URL's connect_timeout (libpq waits 2 s at least) and says so.
    void shouldTellAServerThatNeverAnswers()
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(listener >= 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // The port stays 0 from the value initialisation, which lets the kernel choose a free one
        // at bind(); getsockname() then reads it back for the URL.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        QVERIFY(::bind(listener, reinterpret_cast<sockaddr*>(&address), size) == 0);
        QVERIFY(::listen(listener, 4) == 0); // the kernel accepts; nothing ever answers
        QVERIFY(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) == 0);
        QString error;
        const std::optional<PostgresUrl> url = parsePostgresUrl(
            QStringLiteral("postgresql://u@127.0.0.1:%1/d?connect_timeout=1").arg(ntohs(address.sin_port)), error);
        QVERIFY2(url.has_value(), qPrintable(error));
        DatabaseTab tab;
        // The listener has to stay open throughout this call. Were it closed earlier, the
        // connection would be refused at once instead of being left without an answer.
        const QString said = tab.open(*url);
        ::close(listener);
        // The message gives the 1 s written in the URL, not the longer time libpq really waits.
        QVERIFY2(said.contains(QStringLiteral("не ответил за 1 с")), qPrintable(said));
        QVERIFY(said.contains(QStringLiteral("connect_timeout")));
        QVERIFY(!tab.database().isValid());
    }

    // A finished export is told in the tab with its number of records; one past the file's
    // limit keeps the library's own number and word, and says what the limit is.
    void shouldTellAnExportDoneOrRefused()
    {
        const QString path = sqliteFile();
        {
            QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
            file.setDatabaseName(path);
            QVERIFY(file.open());
            QVERIFY(exec(file, "CREATE TABLE small (v TEXT)"));
            QVERIFY(exec(file, "INSERT INTO small VALUES ('a'), ('b'), ('c')"));
            QVERIFY(exec(file, "CREATE TABLE big (v TEXT)"));
            // The recursion stops once i reaches 40000, giving rows x1 to x40000, which is more
            // than the 32767 records a 16-bit count can express.
            QVERIFY(exec(file, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
                               "INSERT INTO big SELECT 'x' || i FROM n"));
            file.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("maker"));
        DatabaseTab tab;
        QCOMPARE(tab.open(path, QStringLiteral("small")), QString());
        const QString done = dir_.filePath(QStringLiteral("small.txt"));
        QCOMPARE(tab.exportTableFile(done), 3);
        const auto* note = tab.findChild<QLabel*>(QStringLiteral("databaseNote"));
        QVERIFY(note != nullptr);
        QVERIFY2(note->text().contains(QStringLiteral("Экспортировано записей: 3 в файл ")), qPrintable(note->text()));

        QCOMPARE(tab.open(path, QStringLiteral("big")), QString());
        // Stays 0 if the export throws nothing, so the comparison with 6 below fails in that case
        // too.
        int number = 0;
        QString said;
        try {
            tab.exportTableFile(dir_.filePath(QStringLiteral("big.txt")));
        } catch (const Error& error) {
            number = error.number();
            said = QString::fromStdU16String(userMessage(error));
        }
        QCOMPARE(number, 6);
        QVERIFY2(said.startsWith(QStringLiteral("Ошибка 6: Переполнение")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("32 767 записей")) && said.contains(QStringLiteral("записей 40000")),
                 qPrintable(said));
        // A refused export must not leave a file behind, not even an empty or partial one.
        QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("big.txt"))));
    }

    // A key the user typed is a field of the records: the export keeps it, both columns of a
    // key of two, and leaves out only a key the database generates.
    void shouldExportEveryKeyButAGeneratedOne()
    {
        const QString path = sqliteFile();
        {
            QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
            file.setDatabaseName(path);
            QVERIFY(file.open());
            QVERIFY(exec(file, "CREATE TABLE countries (code TEXT PRIMARY KEY, name TEXT)"));
            QVERIFY(exec(file, "INSERT INTO countries VALUES ('RU', 'Россия')"));
            // In SQLite only a single INTEGER PRIMARY KEY column stands for the generated row id.
            // These two columns form a key together, so their values are the user's own.
            QVERIFY(exec(file, "CREATE TABLE pairs (a INTEGER, b INTEGER, v TEXT, PRIMARY KEY (a, b))"));
            QVERIFY(exec(file, "INSERT INTO pairs VALUES (1, 2, 'x')"));
            QVERIFY(exec(file, "CREATE TABLE generated (id INTEGER PRIMARY KEY, v TEXT)"));
            QVERIFY(exec(file, "INSERT INTO generated (v) VALUES ('x')"));
            file.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("maker"));
        // Expected field counts: code and name make 2; a, b and v make 3; `generated` keeps only
        // v, because SQLite filled in its id, which the insert leaves out.
        const QList<std::pair<QString, int>> cases{{"countries", 2}, {"pairs", 3}, {"generated", 1}};
        for (const auto& [table, fields] : cases) {
            DatabaseTab tab;
            QCOMPARE(tab.open(path, table), QString());
            const QString exported = dir_.filePath(table + QStringLiteral(".txt"));
            tab.exportTableFile(exported);
            const StandaloneTable file = StandaloneTable::read(exported.toStdU16String());
            // The cases share one test function without data rows, so the table's name is given as
            // the message to tell which of them failed.
            QVERIFY2(file.fields() == fields, qPrintable(table));
            QCOMPARE(file.records(), 1);
        }
    }
};

// Supplies main() with the application object that the tab, a widget, needs. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(DatabaseTabNamesTest)
#include "DatabaseTabNamesTest.moc"
