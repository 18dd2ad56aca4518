// A table file into a database table and back: the same bytes over SQLite and PostgreSQL, all
// or nothing on the way in, and what the file cannot hold refused on the way out with the
// target untouched.

#include "sql/TableFileTransfer.h"
#include "HostileNames.h"
#include "sql/DatabaseError.h"
#include "store/RecordTable_p.h"
#include "support/PostgresServer.h"

#include <kardovia/Error.h>
#include <kardovia/StandaloneTable.h>

#include <QAbstractTableModel>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using kardovia::DatabaseError;
using kardovia::Error;
using kardovia::StandaloneTable;
using kardovia::test::PostgresTestSchema;

namespace {

// What `action` raised: the error's number and description, or none.
struct Raised {
    int number = 0; // 0: nothing was raised
    QString description;
    QString nativeCode; // a DatabaseError's driver code
};

// Runs the action and turns what it throws into a value, so that a test can compare number, text
// and driver code after the throw. An exception of another type is not caught here and fails the
// test that called.
Raised raisedBy(const std::function<void()>& action)
{
    try {
        // Reaching the end of the action without a throw falls through to the empty Raised below,
        // whose number 0 fails a comparison with an expected error.
        action();
    } catch (const DatabaseError& error) {
        // Handlers are tried from the top, so this one has to stay first: only here is sqlError()
        // at hand to give the driver's code.
        return {error.number(), QString::fromStdU16String(error.description()), error.sqlError().nativeErrorCode()};
    } catch (const Error& error) {
        return {error.number(), QString::fromStdU16String(error.description()), {}};
    }
    return {};
}

// A file that cannot be opened gives a marker text instead of empty bytes, so a missing file is
// not mistaken for an empty one when the result is compared.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
}

// Has to return void: on failure QVERIFY and QCOMPARE leave the function they stand in by a plain
// return. The bytes are on disk once the local QFile is destroyed, so callers can read the path
// straight away.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A table file of `fields` x `records` cells of every kind the file holds: Cyrillic and
// Latin, empty cells, commas, quotes inside, a line break inside, the code page's rarer
// characters. The last record's first cell is `lastCell`.
QByteArray makeTableFile(const QString& path, int fields, int records, const std::u16string& lastCell = u"конец")
{
    // The cell for record r and field f is kinds[(r * 7 + f) % 10], so the kinds shift from record
    // to record. Tests rely on this order: record 1, field 7 gives 14 % 10 = 4, the text with the
    // line break.
    const std::u16string kinds[] = {
        u"Иванов",           u"",         u"a,b",         u"он сказал \"да\" и ушёл", u"две\r\nстроки", u"№ 5 €",
        u"+7 495 123-45-67", u"\u0098Ёё", u"  пробелы  ", u"\"в кавычках\"x"};
    StandaloneTable table(fields);
    std::vector<std::u16string> record(static_cast<std::size_t>(fields));
    for (int r = 1; r <= records; ++r) {
        for (int f = 1; f <= fields; ++f) {
            // Fields 3, 6, 9 and so on keep the kind exactly, which is what leaves truly empty
            // cells in the file. The others get a space and the last digit of the record number:
            // an empty kind in record 12 becomes " 2".
            const std::u16string suffix = f % 3 == 0 ? u"" : u" " + std::u16string(1, char16_t(u'0' + r % 10));
            record[static_cast<std::size_t>(f - 1)] = kinds[static_cast<std::size_t>((r * 7 + f) % 10)] + suffix;
        }
        // Replaces the generated text in field 1 only, so a test can plant a value the database
        // refuses and have it met after all other records.
        if (r == records) {
            record[0] = lastCell;
        }
        table.appendRecord(record);
    }
    table.write(path.toStdU16String());
    // Read back from disk rather than built in memory, so the later comparisons are against what
    // StandaloneTable really wrote.
    return bytesOf(path);
}

// The name goes into the statement as it stands, so a caller with an unusual name must quote it
// first. A failed query gives -1, which cannot be taken for a count of 0.
int countRows(const QSqlDatabase& db, const QString& table)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT count(*) FROM ") + table) || !query.next()) {
        return -1;
    }
    return query.value(0).toInt();
}

bool tableExists(const QSqlDatabase& db, const QString& table)
{
    // Qt gives an empty record for a table it does not find, so this needs no query of the
    // database's own catalogue.
    return !db.record(table).isEmpty();
}

// A model of a given shape that answers "x" for every cell, so that shapes past the file's
// limits cost no memory.
class ShapeModel : public QAbstractTableModel {
  public:
    ShapeModel(int rows, int columns) : rows_(rows), columns_(columns) {}
    // A valid parent is a cell, and cells of a flat table have no children; the shape is given for
    // the root only.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : columns_; }
    QVariant data(const QModelIndex&, int role) const override
    {
        return role == Qt::EditRole || role == Qt::DisplayRole ? QVariant(QStringLiteral("x")) : QVariant();
    }

  private:
    int rows_;
    int columns_;
};

} // namespace

// QtTest runs init() and cleanup() around each test function and each data row. The folder and the
// counter live as long as the object, while the SQLite connection and its file are made anew, so a
// test starts with an empty database and a folder holding nothing else.
class TableFileTransferTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir folder_;
    QSqlDatabase sqlite_;
    int made_ = 0;

    QString file(const QString& name) const { return folder_.filePath(name); }

    // Hidden and system files are listed too, so a temporary file left beside a target shows up
    // under whatever attributes it has. The order by name lets tests compare with a fixed list:
    // "target.txt" comes before "test-1.sqlite".
    QStringList namesInFolder() const
    {
        return QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

  private slots:
    void init()
    {
        QVERIFY(folder_.isValid());
        // The counter is raised here and read again for the file name, so connection sqlite-1 goes
        // with test-1.sqlite. Tests that list the folder build the same name from made_.
        sqlite_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sqlite-%1").arg(++made_));
        sqlite_.setDatabaseName(file(QStringLiteral("test-%1.sqlite").arg(made_)));
        QVERIFY2(sqlite_.open(), qPrintable(sqlite_.lastError().text()));
    }

    void cleanup()
    {
        // The name must be taken before the handle is reset, as an empty handle no longer knows
        // it.
        const QString name = sqlite_.connectionName();
        sqlite_.close();
        // removeDatabase() expects no handle to the connection to be alive, so the member lets go
        // of it first.
        sqlite_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        // Comes after the close, because some platforms do not delete a file that is still open.
        for (const QString& left : namesInFolder()) {
            QFile::remove(file(left));
        }
    }

    // Several batches and a short last one: the same bytes back, every cell stored as it is,
    // and the thread's shared table never used.
    void shouldGiveTheSameBytesBackOverSqlite()
    {
        // Gives the shared table a recognisable shape, 3 fields and no records. Had the import or
        // an export worked in it, the 20 fields or 3500 records would show in the checks at the
        // end.
        kardovia::sharedTable().makeNew(3);
        const QByteArray original = makeTableFile(file("in.txt"), 20, 3500);

        QVERIFY(kardovia::importTableFile(file("in.txt"), sqlite_, QStringLiteral("contacts")));
        QCOMPARE(countRows(sqlite_, "contacts"), 3500);
        // The expected texts follow from makeTableFile: record 1, field 1 has kind 8, the padded
        // word, plus " 1"; record 4, field 3 has kind (28 + 3) % 10 = 1, the empty one, and gets
        // no suffix.
        QSqlQuery query(sqlite_);
        QVERIFY(query.exec("SELECT \"Поле 1\", \"Поле 7\", \"Поле 3\", typeof(\"Поле 3\") FROM contacts "
                           "WHERE rowid IN (1, 4) ORDER BY rowid"));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("  пробелы   1"));
        QCOMPARE(query.value(1).toString(), QStringLiteral("две\r\nстроки 1"));
        QVERIFY(query.next());
        QCOMPARE(query.value(2).toString(), QString()); // an empty cell is an empty text, not NULL
        // A NULL read through toString() would be empty as well, so only typeof can tell the two
        // apart.
        QCOMPARE(query.value(3).toString(), QStringLiteral("text"));
        // Ends the SELECT, so that no half-read result stays open on the connection the export is
        // about to use.
        query.finish();

        kardovia::exportTableFile(sqlite_, QStringLiteral("contacts"), file("out.txt"));
        QCOMPARE(bytesOf(file("out.txt")), original);

        // On SQLite the model holds only its first portion of rows after select(), so equal bytes
        // also show that the export fetched the rest.
        QSqlTableModel model(nullptr, sqlite_);
        model.setTable(QStringLiteral("contacts"));
        QVERIFY(model.select());
        kardovia::exportTableFile(model, file("from-model.txt"));
        QCOMPARE(bytesOf(file("from-model.txt")), original);

        QCOMPARE(kardovia::sharedTable().fields(), 3);
        QCOMPARE(kardovia::sharedTable().records(), 0);
    }

    // A table of the caller's own with a generated key: the fields go into the named columns,
    // and the export in key order gives the file back.
    void shouldFillNamedColumnsOfAnEmptyTable()
    {
        const QByteArray original = makeTableFile(file("in.txt"), 3, 40);
        QSqlQuery query(sqlite_);
        QVERIFY(query.exec("CREATE TABLE contacts (id INTEGER PRIMARY KEY, Фамилия TEXT, Телефон TEXT, "
                           "Организация TEXT)"));
        const QStringList columns{"Фамилия", "Телефон", "Организация"};
        QVERIFY(kardovia::importTableFile(file("in.txt"), sqlite_, "contacts", columns));
        // The id column is not among the named ones, so the database numbers the records itself: 1
        // to 40 for the 40 records stored.
        QVERIFY(query.exec("SELECT min(id), max(id), count(*) FROM contacts"));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 1);
        QCOMPARE(query.value(1).toInt(), 40);
        query.finish();

        // Naming the columns settles which ones become fields and in what order; id is not named
        // and so stays out of the file.
        kardovia::exportTableFile(sqlite_, "contacts", file("out.txt"), columns);
        QCOMPARE(bytesOf(file("out.txt")), original);
    }

    // Table file -> SQLite -> PostgreSQL -> table file.
    void shouldGiveTheSameBytesBackThroughPostgres()
    {
        PostgresTestSchema server;
        KARDOVIA_QTEST_REQUIRE_POSTGRES(server);
        const QByteArray original = makeTableFile(file("in.txt"), 30, 2500);
        QVERIFY(kardovia::importTableFile(file("in.txt"), sqlite_, "contacts"));
        kardovia::exportTableFile(sqlite_, "contacts", file("from-sqlite.txt"));
        // Reads the file the SQLite export wrote, not the first one, so the final comparison
        // covers both imports and both exports.
        QVERIFY(kardovia::importTableFile(file("from-sqlite.txt"), server.database(), "contacts"));
        QCOMPARE(countRows(server.database(), "contacts"), 2500);
        kardovia::exportTableFile(server.database(), "contacts", file("from-postgres.txt"));
        QCOMPARE(bytesOf(file("from-postgres.txt")), original);
    }

    void shouldRefuseWhatTheFileCannotHold_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("number");
        // 32768 is one more than a signed 16-bit number can hold. The two oversized shapes expect
        // the same number, while a model without columns is told apart by its own.
        QTest::newRow("32768 rows") << 32768 << 1 << 6;
        QTest::newRow("32768 columns") << 1 << 32768 << 6;
        QTest::newRow("no column") << 1 << 0 << 9;
    }

    void shouldRefuseWhatTheFileCannotHold()
    {
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(int, number);
        // The target exists beforehand with known content, so a refused export that had emptied,
        // replaced or removed it would be noticed.
        writeBytes(file("target.txt"), "old");
        ShapeModel model(rows, columns);
        QCOMPARE(raisedBy([&] { kardovia::exportTableFile(model, file("target.txt")); }).number, number);
        QCOMPARE(bytesOf(file("target.txt")), QByteArray("old"));
        // Nothing but the target and the open database may be in the folder, so a refusal must not
        // leave a partial or temporary file either.
        QCOMPARE(namesInFolder(), (QStringList{"target.txt", QStringLiteral("test-%1.sqlite").arg(made_)}));
    }

    // The same limits over a database: 32768 rows, read by a table export and by a model that
    // fetches on demand, and a cell outside code page 1251 in the last record.
    void shouldRefuseADatabaseTableTheFileCannotHold()
    {
        QSqlQuery query(sqlite_);
        QVERIFY(query.exec("CREATE TABLE big (v TEXT)"));
        // Builds 'x1' to 'x32768' inside the database, which takes one statement instead of 32768
        // inserts.
        QVERIFY(query.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 32768) "
                           "INSERT INTO big SELECT 'x' || i FROM n"));
        QVERIFY(query.exec("CREATE TABLE foreign_text (a TEXT, b TEXT)"));
        // The first record and the cell 'в' can be written, so the refusal comes only at the last
        // cell, after the export has already gone through good ones.
        QVERIFY(query.exec("INSERT INTO foreign_text VALUES ('а', 'б'), ('в', '日本')"));
        writeBytes(file("target.txt"), "old");

        QCOMPARE(raisedBy([&] { kardovia::exportTableFile(sqlite_, "big", file("target.txt")); }).number, 6);
        QSqlTableModel model(nullptr, sqlite_);
        model.setTable("big");
        QVERIFY(model.select());
        // Makes sure the case is the intended one: the model has not loaded all rows yet, so its
        // rowCount() is still below the limit and the excess shows only while fetching.
        QVERIFY(model.canFetchMore());
        QCOMPARE(raisedBy([&] { kardovia::exportTableFile(model, file("target.txt")); }).number, 6);

        const Raised refused =
            raisedBy([&] { kardovia::exportTableFile(sqlite_, "foreign_text", file("target.txt")); });
        QCOMPARE(refused.number, 5);
        // The message must name the place as field 2 of record 2, counted from 1, where the
        // Japanese text stands.
        QVERIFY2(refused.description.startsWith(QStringLiteral("Поле 2 записи 2 ")), qPrintable(refused.description));

        QCOMPARE(bytesOf(file("target.txt")), QByteArray("old"));
        QCOMPARE(namesInFolder(), (QStringList{"target.txt", QStringLiteral("test-%1.sqlite").arg(made_)}));
    }

    // The database refuses the last record after earlier batches went in: nothing stays.
    void shouldLeaveTheTableAsItWasWhenTheLastRowFails()
    {
        makeTableFile(file("in.txt"), 20, 3500, u"запрещено");
        QSqlQuery query(sqlite_);
        // The table has to carry the names "Поле 1" to "Поле 20", because an import without a
        // column list looks for columns named so. Only the first has the CHECK, and only the last
        // record's first cell breaks it.
        QVERIFY(query.exec("CREATE TABLE checked (\"Поле 1\" TEXT CHECK (\"Поле 1\" <> 'запрещено'), " +
                           QStringList([] {
                               QStringList rest;
                               for (int f = 2; f <= 20; ++f) {
                                   rest.append(QStringLiteral("\"Поле %1\" TEXT").arg(f));
                               }
                               return rest;
                           }())
                               .join(", ") +
                           ")"));
        const Raised raised = raisedBy([&] { (void)kardovia::importTableFile(file("in.txt"), sqlite_, "checked"); });
        QCOMPARE(raised.number, 1004);
        QCOMPARE(raised.nativeCode, QStringLiteral("275")); // SQLITE_CONSTRAINT_CHECK
        // The message must hold the number of the refused record, 3500, not just say that some
        // batch failed.
        QVERIFY2(raised.description.contains("3500"), qPrintable(raised.description));
        QCOMPARE(countRows(sqlite_, "checked"), 0);
        // The table was there before the import, so undoing the import must take away the rows but
        // not the table.
        QCOMPARE(sqlite_.record("checked").count(), 20);

        // The same stopped from its progress after the first batch: no table is left.
        int heard = 0;
        // The new table has no CHECK, so the forbidden text in the file does no harm here and only
        // the callback can stop the import. A stop is reported by returning false, not by an
        // exception.
        const bool done = kardovia::importTableFile(file("in.txt"), sqlite_, "stopped", {}, [&](int stored, int total) {
            ++heard;
            return stored < total / 2;
        });
        QVERIFY(!done);
        // Two calls at least mean that the first one let the import go on, so the stop came with
        // work already done.
        QVERIFY(heard >= 2);
        QVERIFY(!tableExists(sqlite_, "stopped"));
    }

    // PostgreSQL cannot store U+0000, which the file can hold: the new table is not left behind.
    void shouldLeaveNoTableWhenPostgresRefusesTheLastRow()
    {
        PostgresTestSchema server;
        KARDOVIA_QTEST_REQUIRE_POSTGRES(server);
        // The length is given because the constructor would otherwise stop at the null character
        // and make the text "a", which PostgreSQL accepts.
        makeTableFile(file("in.txt"), 30, 2500, std::u16string(u"a\0b", 3));
        const Raised raised =
            raisedBy([&] { (void)kardovia::importTableFile(file("in.txt"), server.database(), "contacts"); });
        QCOMPARE(raised.number, 1004);
        // raisedBy fills this in only for a DatabaseError, so a code here means the refusal came
        // with the driver's error attached.
        QVERIFY2(!raised.nativeCode.isEmpty(), qPrintable(raised.description));
        QVERIFY(!tableExists(server.database(), "contacts"));
        QVERIFY(server.database().isOpen());
    }

    // Into PostgreSQL the rows go through COPY: a CHECK refusing the last record, a stop from the
    // progress and the session ended half-way each leave the tables as they were, with the numbers
    // the import by statements raised.
    void shouldLeaveNoTableWhenACopyIntoPostgresStops()
    {
        PostgresTestSchema server;
        KARDOVIA_QTEST_REQUIRE_POSTGRES(server);
        // A QSqlDatabase is a handle, so this copy works in the same session as server.database().
        QSqlDatabase db = server.database();
        makeTableFile(file("in.txt"), 20, 30000, u"запрещено");
        QSqlQuery query(db);
        QStringList columns{QStringLiteral("\"Поле 1\" TEXT CHECK (\"Поле 1\" <> 'запрещено')")};
        for (int f = 2; f <= 20; ++f) {
            columns.append(QStringLiteral("\"Поле %1\" TEXT").arg(f));
        }
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE checked (") + columns.join(", ") + ")"));
        const Raised refused = raisedBy([&] { (void)kardovia::importTableFile(file("in.txt"), db, "checked"); });
        QCOMPARE(refused.number, 1004);
        QCOMPARE(refused.nativeCode, QStringLiteral("23514")); // check_violation
        QVERIFY2(refused.description.contains("30000"), qPrintable(refused.description));
        QCOMPARE(countRows(db, "checked"), 0);

        int heard = 0;
        const bool done = kardovia::importTableFile(file("in.txt"), db, "stopped", {}, [&](int stored, int total) {
            ++heard;
            return stored < total / 2;
        });
        QVERIFY(!done);
        // One call is enough here, unlike over SQLite: the first report may already stand at half
        // of the records or beyond.
        QVERIFY(heard >= 1);
        QVERIFY(!tableExists(db, "stopped"));

        // Asks for the process that serves db, the session the import will run in. It has to be
        // asked before the import, while the connection is free.
        QVERIFY(query.exec("SELECT pg_backend_pid()") && query.next());
        const int pid = query.value(0).toInt();
        query.finish();
        // A second session is needed twice: to end the first one from outside, and to look at the
        // tables afterwards, when db can no longer answer.
        QSqlDatabase other = server.openConnection(QStringLiteral("terminator"));
        bool terminated = false;
        const Raised ended = raisedBy([&] {
            (void)kardovia::importTableFile(file("in.txt"), db, "ended", {}, [&](int, int) {
                // Ends the session at the first report and tries again at the next only if that
                // failed. Given a timeout of 10000 milliseconds, the server function returns true
                // once the process is really gone, so the import goes on against a dead session.
                if (!terminated) {
                    QSqlQuery end(other);
                    terminated = end.exec(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(pid)) &&
                                 end.next() && end.value(0).toBool();
                }
                // Does not ask for a stop, so the error that follows can come only from the lost
                // session.
                return true;
            });
        });
        QVERIFY(terminated);
        QCOMPARE(ended.number, 1004);
        // Checked through the other connection: the server drops the unfinished transaction with
        // its session, and the table created in it goes too.
        QVERIFY(!tableExists(other, "ended"));
        QCOMPARE(countRows(other, "checked"), 0);
    }

    void shouldPassTheReadersErrorsOn_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("number");
        // Two fields by two records need four cells and the file has three, so the reader runs out
        // of text in the second record.
        QTest::newRow("the last record cut short") << QByteArray("2\r\n2\r\n\"a\"\r\n\"b\"\r\n\"c\"\r\n") << 62;
        QTest::newRow("records below 0") << QByteArray("1\r\n-1\r\n") << 9;
        QTest::newRow("counts no number") << QByteArray("x\r\n1\r\n\"a\"\r\n") << 13;
        QTest::newRow("no field") << QByteArray("0\r\n1\r\n") << 9;
        // The count alone is refused: one cell for 40000 records would otherwise give 62, the
        // number of the file cut short.
        QTest::newRow("records beyond 16 bits") << QByteArray("1\r\n40000\r\n\"a\"\r\n") << 6;
    }

    void shouldPassTheReadersErrorsOn()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, number);
        writeBytes(file("in.txt"), bytes);
        QCOMPARE(raisedBy([&] { (void)kardovia::importTableFile(file("in.txt"), sqlite_, "contacts"); }).number,
                 number);
        QVERIFY(!tableExists(sqlite_, "contacts"));
    }

    // The rows must supply a bool column "postgres" and a QString column "name", which the test
    // fetches.
    void shouldMoveEveryNameInAndOut_data() { kardovia::test::addHostileNameRows(); }

    // A table and a column of each name: imported into, exported from, and into again once
    // emptied; a table of a name that is not there refused; no other table touched.
    void shouldMoveEveryNameInAndOut()
    {
        QFETCH(bool, postgres);
        QFETCH(QString, name);
        kardovia::test::TestDatabase database(postgres);
        KARDOVIA_QTEST_REQUIRE_DATABASE(database);
        const QSqlDatabase db = database.db();
        QVERIFY(kardovia::test::makeVictims(db));
        const QByteArray original = makeTableFile(file("in.txt"), 2, 5);
        // The second name is made from the first, so the two differ and both carry the awkward
        // characters.
        const QStringList columns{name, QStringLiteral("other ") + name};
        QVERIFY(kardovia::importTableFile(file("in.txt"), db, name, columns));
        // The transfer functions take the bare name, but the test's own statements need it as an
        // SQL identifier: a name a"b becomes "a""b".
        QString quoted = name;
        quoted = u'"' + quoted.replace(u'"', QStringLiteral("\"\"")) + u'"';
        QCOMPARE(countRows(db, quoted), 5);

        // Without a column list the export takes the table's columns, which are just the two
        // imported ones, so both exports must give the same bytes.
        kardovia::exportTableFile(db, name, file("out.txt"));
        QCOMPARE(bytesOf(file("out.txt")), original);
        kardovia::exportTableFile(db, name, file("named.txt"), columns);
        QCOMPARE(bytesOf(file("named.txt")), original);

        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("DELETE FROM ") + quoted));
        QVERIFY(kardovia::importTableFile(file("in.txt"), db, name, columns)); // the table there, empty
        QCOMPARE(countRows(db, quoted), 5);

        const QString missing = name + QStringLiteral(" missing");
        QCOMPARE(raisedBy([&] { kardovia::exportTableFile(db, missing, file("missing.txt")); }).number, 1004);
        // Here the table exists and only the column does not, so the message has to name the
        // column.
        const Raised noColumn = raisedBy([&] { kardovia::exportTableFile(db, name, file("c.txt"), {missing}); });
        QCOMPARE(noColumn.number, 1004);
        QVERIFY2(noColumn.description.contains(missing), qPrintable(noColumn.description));
        QCOMPARE(kardovia::test::harmedVictims(db), QStringList());
    }

    void shouldKeepTheFilesOrderOnTheWayBack_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::newRow("sqlite") << false;
        QTest::newRow("postgres") << true;
    }

    // The largest file, 32766 x 30, back to its bytes; and after the table's first row was
    // written again (which moves it to the end of PostgreSQL's heap) still in the file's order.
    void shouldKeepTheFilesOrderOnTheWayBack()
    {
        QFETCH(bool, postgres);
        kardovia::test::TestDatabase database(postgres);
        KARDOVIA_QTEST_REQUIRE_DATABASE(database);
        const QSqlDatabase db = database.db();
        const QByteArray original = makeTableFile(file("in.txt"), 30, 32766);
        QVERIFY(kardovia::importTableFile(file("in.txt"), db, "big"));
        kardovia::exportTableFile(db, "big", file("out.txt"));
        QVERIFY(bytesOf(file("out.txt")) == original);

        QSqlQuery query(db);
        // Sets the column to itself: the texts stay the same while PostgreSQL writes new versions
        // of the two rows elsewhere in the table. An export that relied on the order of a plain
        // scan would then put them out of place.
        QVERIFY(query.exec(postgres
                               ? "UPDATE big SET \"Поле 1\" = \"Поле 1\" WHERE ctid IN (SELECT ctid FROM big LIMIT 2)"
                               : "UPDATE big SET \"Поле 1\" = \"Поле 1\" WHERE rowid IN (1, 2)"));
        // Clears out the old row versions, or rebuilds the SQLite file. Both databases refuse
        // VACUUM inside a transaction, so it also needs the import and export to have left none
        // open.
        QVERIFY(query.exec("VACUUM"));
        kardovia::exportTableFile(db, "big", file("again.txt"));
        QVERIFY(bytesOf(file("again.txt")) == original);
    }

    // Values as the server writes them: every digit of a numeric, a timestamp with its offset,
    // a key the user typed kept and only a generated one left out.
    void shouldWriteTheServersOwnText()
    {
        PostgresTestSchema server;
        KARDOVIA_QTEST_REQUIRE_POSTGRES(server);
        QSqlQuery query(server.database());
        // The offset in a timestamptz's text comes from the session's time zone, so it is fixed
        // here for the +03 expected below. It holds for this session only, the one the export uses
        // too.
        QVERIFY(query.exec("SET TimeZone = 'Europe/Moscow'"));
        QVERIFY(query.exec("CREATE TABLE exact (id serial PRIMARY KEY, amount numeric(20,2), at timestamptz, "
                           "big bigint, ratio double precision, flag boolean)"));
        // The values are chosen to change if they pass through a double: 9007199254740993 is 2^53
        // + 1 and would come back as ...992, and the numeric has 19 digits.
        QVERIFY(query.exec("INSERT INTO exact (amount, at, big, ratio, flag) VALUES "
                           "(12345678901234567.89, '2024-05-06 07:08:09.123456+03', 9007199254740993, 0.1, true), "
                           "(NULL, NULL, NULL, NULL, NULL)"));
        kardovia::exportTableFile(server.database(), "exact", file("out.txt"));
        const StandaloneTable table = StandaloneTable::read(file("out.txt").toStdU16String());
        QCOMPARE(table.fields(), 5); // the serial key left out
        // With id left out the fields move up by one, so amount is field 1 and flag is field 5.
        QCOMPARE(QString::fromStdU16String(std::u16string(table.cell(1, 1))), QStringLiteral("12345678901234567.89"));
        QCOMPARE(QString::fromStdU16String(std::u16string(table.cell(2, 1))),
                 QStringLiteral("2024-05-06 07:08:09.123456+03"));
        QCOMPARE(QString::fromStdU16String(std::u16string(table.cell(3, 1))), QStringLiteral("9007199254740993"));
        QCOMPARE(QString::fromStdU16String(std::u16string(table.cell(4, 1))), QStringLiteral("0.1"));
        // A cast to text gives "true", whereas PostgreSQL's plain output of a boolean is "t".
        QCOMPARE(QString::fromStdU16String(std::u16string(table.cell(5, 1))), QStringLiteral("true"));
        // The second record is all NULLs, and the file has no way to say so: they are written as
        // empty cells.
        for (int f = 1; f <= 5; ++f) {
            QVERIFY(table.cell(f, 2).empty());
        }

        QVERIFY(query.exec("CREATE TABLE countries (code TEXT PRIMARY KEY, name TEXT)"));
        // Inserted with RU first, so finding BY in the first record shows that the export follows
        // the key and not the order of insertion.
        QVERIFY(query.exec("INSERT INTO countries VALUES ('RU', 'Россия'), ('BY', 'Беларусь')"));
        // Integer key columns alone do not count as generated: both a and b stay, which makes
        // three fields with v.
        QVERIFY(query.exec("CREATE TABLE pairs (a integer, b integer, v TEXT, PRIMARY KEY (a, b))"));
        QVERIFY(query.exec("INSERT INTO pairs VALUES (2, 1, 'x'), (1, 2, 'y')"));
        kardovia::exportTableFile(server.database(), "countries", file("countries.txt"));
        QCOMPARE(StandaloneTable::read(file("countries.txt").toStdU16String()).fields(), 2);
        QCOMPARE(std::u16string(StandaloneTable::read(file("countries.txt").toStdU16String()).cell(1, 1)),
                 std::u16string(u"BY"));
        kardovia::exportTableFile(server.database(), "pairs", file("pairs.txt"));
        QCOMPARE(StandaloneTable::read(file("pairs.txt").toStdU16String()).fields(), 3);
    }

    void shouldRefuseANameThatCannotBeQuoted_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::newRow("sqlite") << false;
        QTest::newRow("postgres") << true;
    }

    void shouldRefuseANameThatCannotBeQuoted()
    {
        QFETCH(bool, postgres);
        kardovia::test::TestDatabase database(postgres);
        KARDOVIA_QTEST_REQUIRE_DATABASE(database);
        const QSqlDatabase db = database.db();
        QVERIFY(kardovia::test::makeVictims(db));
        makeTableFile(file("in.txt"), 2, 3);
        // The length of 22 carries the text past the null character; code that took it as a C
        // string would see only "t".
        const QString nul = QString::fromUtf16(u"t\0; DROP TABLE victim1", 22);
        // Puts the name in each place the functions take one: table and column, on import and on
        // export. The last case uses a real table, so only the column can be the reason for its
        // refusal.
        for (const auto& use : std::initializer_list<std::function<void()>>{
                 [&] { (void)kardovia::importTableFile(file("in.txt"), db, nul); },
                 [&] {
                     (void)kardovia::importTableFile(file("in.txt"), db, "t", {"a", nul});
                 },
                 [&] { kardovia::exportTableFile(db, nul, file("out.txt")); },
                 [&] { kardovia::exportTableFile(db, "victim1", file("out.txt"), {nul}); }}) {
            const Raised refused = raisedBy(use);
            QCOMPARE(refused.number, 1004);
            QVERIFY2(refused.description.contains(QStringLiteral("нулевой символ")), qPrintable(refused.description));
        }
        QVERIFY(!QFile::exists(file("out.txt")));
        QCOMPARE(kardovia::test::harmedVictims(db), QStringList());
    }

    void shouldRefuseATableItCannotFill()
    {
        makeTableFile(file("in.txt"), 2, 3);
        QCOMPARE(raisedBy([&] { (void)kardovia::importTableFile(file("missing.txt"), sqlite_, "t"); }).number, 53);
        // The file has two fields and one column is named, so the import is refused before a table
        // t is made.
        QCOMPARE(raisedBy([&] { (void)kardovia::importTableFile(file("in.txt"), sqlite_, "t", {"one"}); }).number, 9);
        QVERIFY(!tableExists(sqlite_, "t"));

        QSqlQuery query(sqlite_);
        QVERIFY(query.exec("CREATE TABLE full (\"Поле 1\" TEXT, \"Поле 2\" TEXT)"));
        QVERIFY(query.exec("INSERT INTO full VALUES ('kept', 'kept')"));
        // A filled table is refused rather than added to: one row must remain, not the four that 1
        // + 3 would make.
        const Raised notEmpty = raisedBy([&] { (void)kardovia::importTableFile(file("in.txt"), sqlite_, "full"); });
        QCOMPARE(notEmpty.number, 1004);
        QVERIFY2(notEmpty.description.contains("не пуста"), qPrintable(notEmpty.description));
        QCOMPARE(countRows(sqlite_, "full"), 1);

        // Two columns for two fields, but under other names: without a column list the match goes
        // by name, not by position.
        QVERIFY(query.exec("CREATE TABLE other (a TEXT, b TEXT)"));
        const Raised noColumn = raisedBy([&] { (void)kardovia::importTableFile(file("in.txt"), sqlite_, "other"); });
        QCOMPARE(noColumn.number, 1004);
        QVERIFY2(noColumn.description.contains("Поле 1"), qPrintable(noColumn.description));
        QCOMPARE(countRows(sqlite_, "other"), 0);

        // The connection is registered but never opened, which must raise the same number as other
        // database errors.
        QSqlDatabase closed = QSqlDatabase::addDatabase("QSQLITE", "closed");
        QCOMPARE(raisedBy([&] { (void)kardovia::importTableFile(file("in.txt"), closed, "t"); }).number, 1004);
        closed = QSqlDatabase();
        QSqlDatabase::removeDatabase("closed");
        QCOMPARE(raisedBy([&] { kardovia::exportTableFile(sqlite_, "nowhere", file("out.txt")); }).number, 1004);
        QVERIFY(!QFile::exists(file("out.txt")));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed; the SQL models used here work
// without one.
QTEST_GUILESS_MAIN(TableFileTransferTest)
#include "TableFileTransferTest.moc"
