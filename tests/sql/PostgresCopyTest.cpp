// Rows into PostgreSQL through COPY on the QPSQL connection's libpq handle: every awkward text
// stored as it was, an empty one as today's import stores it, and a copy refused half-way (a
// CHECK on the last row, a stop, an exception from the source, the server ended) leaving the
// caller's transaction to roll back to nothing.

#include "sql/PostgresCopy_p.h"
#include "sql/SqlError.h"
#include "sql/TableFileTransfer.h"
#include "support/PostgresServer.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <kardovia/StandaloneTable.h>

#include <stdexcept>
#include <vector>

using kardovia::postgres::CopyOutcome;
using kardovia::test::PostgresTestSchema;

namespace {

using Rows = std::vector<QStringList>;

// A source over `rows`, each given as views into the list's strings.
kardovia::postgres::CopyRowSource sourceOf(const Rows& rows)
{
    // The position sits behind a shared_ptr, so copies of the returned lambda advance one common
    // counter and the lambda needs no `mutable`. `rows` is captured by reference and the fields
    // are views into its strings: the caller must keep `rows` alive and unchanged until the copy
    // has returned.
    auto next = std::make_shared<std::size_t>(0);
    return [&rows, next](std::span<QStringView> fields) {
        // The end is told by false, with `fields` left untouched; an empty `rows` gives false on
        // the first call.
        if (*next == rows.size()) {
            return false;
        }
        const QStringList& row = rows[(*next)++];
        // The width comes from the receiver's span, not from the row, so a row must hold at least
        // as many strings as the copy has columns.
        for (std::size_t f = 0; f < fields.size(); ++f) {
            fields[f] = row[static_cast<qsizetype>(f)];
        }
        return true;
    };
}

// Quoting keeps a name such as "Поле 1" whole: bare, its space would split it and the server could
// fold its capital letter.
QString quoted(const QSqlDatabase& db, const QString& name)
{
    return db.driver()->escapeIdentifier(name, QSqlDriver::FieldName);
}

// Numbered from 1, so a count of 3 gives "Поле 1", "Поле 2" and "Поле 3", matching the columns the
// tests create.
QStringList quotedColumns(const QSqlDatabase& db, int count)
{
    QStringList names;
    for (int c = 1; c <= count; ++c) {
        names.append(quoted(db, QStringLiteral("Поле %1").arg(c)));
    }
    return names;
}

// QSqlDatabase::record() gives an empty record for a table it cannot find, so no error has to be
// told apart here. The lookup runs on `db` itself and so sees what that connection's own
// transaction has created.
bool tableExists(const QSqlDatabase& db, const QString& table)
{
    return !db.record(table).isEmpty();
}

// The values the texts are made of: every character COPY's text format escapes, its own markers
// written as data, Cyrillic, a character beyond 16 bits, and the empty text.
const QStringList& awkwardTexts()
{
    // The order and the count of 13 matter to the tests that pick texts by a remainder. The lone
    // surrogate is the one entry that is not read back as written, and a single code unit, which
    // is how the read-back check recognises it.
    static const QStringList texts = {
        QString(),
        QStringLiteral(""),
        QStringLiteral("tab\there"),
        QStringLiteral("line\nnext"),
        QStringLiteral("carriage\rreturn\r\n"),
        QStringLiteral("back\\slash\\"),
        QStringLiteral("\\N"),
        QStringLiteral("\\."),
        QStringLiteral("Кириллица ёЁ №"),
        QStringLiteral("  spaces  "),
        QString::fromUtf16(u"emoji \U0001F600"),
        QStringLiteral("\"quoted\",comma"),
        QString(QChar(0xD800)), // stored as U+FFFD
    };
    return texts;
}

} // namespace

// Qt Test runs the private slots in turn, a slot with a `_data` partner once for each of its rows.
// The tests that need a server make their own PostgresTestSchema, so tables of one test are not
// seen by the next.
class PostgresCopyTest : public QObject {
    Q_OBJECT

  private slots:
    void shouldWriteCopyText_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("plain") << QStringLiteral("abc") << QByteArray("abc");
        QTest::newRow("empty") << QString() << QByteArray();
        // A backslash is doubled, while tab, line feed and carriage return become a backslash and
        // a letter: a raw tab would end the field and a raw line feed the row.
        QTest::newRow("escaped") << QStringLiteral("a\\b\tc\nd\re") << QByteArray("a\\\\b\\tc\\nd\\re");
        // With its backslash doubled, the text cannot be read as COPY's end-of-data line.
        QTest::newRow("marker as data") << QStringLiteral("\\.") << QByteArray("\\\\.");
        // Two bytes for one UTF-16 unit: U+0416 splits into 10000 and 010110, giving D0 96.
        QTest::newRow("Cyrillic") << QStringLiteral("Жё") << QByteArray("\xD0\x96\xD1\x91");
        QTest::newRow("three bytes") << QStringLiteral("№€") << QByteArray("\xE2\x84\x96\xE2\x82\xAC");
        // One character held as two UTF-16 units must come out as a single four-byte sequence, not
        // as two three-byte ones.
        QTest::newRow("pair") << QString::fromUtf16(u"\U0001F600") << QByteArray("\xF0\x9F\x98\x80");
        // A high surrogate followed by an ordinary letter and a low one with no high before it:
        // both turn into U+FFFD (EF BF BD), and the `x` between them must survive rather than be
        // swallowed as the second half of a pair.
        QTest::newRow("lone surrogates") << QString(QChar(0xD800)) + u'x' + QChar(0xDC00)
                                         << QByteArray("\xEF\xBF\xBDx\xEF\xBF\xBD");
        // The high surrogate is the last unit, so the search for its partner has to stop at the
        // end of the text.
        QTest::newRow("high surrogate last") << QStringLiteral("x") + QChar(0xDBFF) << QByteArray("x\xEF\xBF\xBD");
    }

    void shouldWriteCopyText()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, bytes);
        // Starting from a filled buffer shows that the text is appended and what was there before
        // is kept.
        QByteArray out("prefix");
        kardovia::postgres::appendCopyText(out, value);
        QCOMPARE(out, QByteArray("prefix") + bytes);
    }

    void shouldRefuseAConnectionItCannotCopyThrough()
    {
        QSqlDatabase sqlite = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("not-postgres"));
        sqlite.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(sqlite.open());
        QVERIFY(!kardovia::postgres::canCopyInto(sqlite));
        const Rows rows{{QStringLiteral("a")}};
        bool asked = false;
        // The lambda records that it was called and would offer a row; `asked` staying false shows
        // that the refusal comes before the source is touched.
        const CopyOutcome outcome = kardovia::postgres::copyInto(sqlite, QStringLiteral("t"), {QStringLiteral("a")},
                                                                 [&](std::span<QStringView>) { return asked = true; });
        QCOMPARE(outcome.status, CopyOutcome::Status::Failed);
        QVERIFY(outcome.error.isValid());
        QVERIFY(!asked);
        // A connection of the wrong kind is a failure but not a lost connection, so callers can
        // tell the two apart.
        QVERIFY(!outcome.connectionLost);
        sqlite.close();
        // The handle has to let go of the connection before removeDatabase(), which otherwise
        // warns that the connection is still in use.
        sqlite = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("not-postgres"));
    }

    // Many rows of every awkward text in every column, over many buffers: each value read back
    // as it went in, none of them NULL, and the progress heard up to the last row.
    void shouldStoreEveryTextAsItWas()
    {
        PostgresTestSchema server;
        KARDOVIA_QTEST_REQUIRE_POSTGRES(server);
        QSqlDatabase db = server.database();
        QVERIFY(kardovia::postgres::canCopyInto(db));
        constexpr int kColumns = 4;
        const QStringList& texts = awkwardTexts();
        Rows rows;
        for (int r = 0; r < 30000; ++r) {
            // The row's index is its primary key, so ordering by it later lines the table up with
            // `rows`.
            QStringList row{QString::number(r)};
            for (int c = 1; c < kColumns; ++c) {
                // 7 shares no factor with the 13 texts, so each text column meets all of them
                // within 13 rows, and the 3 shifts neighbouring columns apart. Row 1 starts with
                // (7 + 3) % 13 = 10, the emoji, and ends with (7 + 9) % 13 = 3, the line feed.
                row.append(texts[(r * 7 + c * 3) % texts.size()]);
            }
            rows.push_back(row);
        }
        // 200000 letters of two bytes each make 400000 bytes of UTF-8 in "Поле 3" of the second
        // row, with ordinary rows before and after to show that neither is disturbed.
        rows[1][2] = QString(200000, u'ж'); // a value larger than one buffer
        QSqlQuery query(db);
        QVERIFY(query.exec("CREATE TABLE awkward (\"Поле 1\" INTEGER PRIMARY KEY, \"Поле 2\" TEXT, "
                           "\"Поле 3\" TEXT, \"Поле 4\" TEXT)"));
        // The transaction belongs to the caller: it is opened before the copy and committed after
        // it.
        QVERIFY(db.transaction());
        std::vector<qint64> heard;
        const CopyOutcome outcome = kardovia::postgres::copyInto(
            db, quoted(db, QStringLiteral("awkward")), quotedColumns(db, kColumns), sourceOf(rows), [&](qint64 sent) {
                heard.push_back(sent);
                return true;
            });
        QVERIFY2(outcome.status == CopyOutcome::Status::Copied, qPrintable(outcome.error.text()));
        QVERIFY(db.commit());
        QCOMPARE(outcome.rows, qint64(rows.size()));
        // Several reports are needed for the order check to mean something; the counts may not go
        // down, and the last one must be the full 30000.
        QVERIFY(heard.size() >= 3);
        QVERIFY(std::is_sorted(heard.begin(), heard.end()));
        QCOMPARE(heard.back(), qint64(rows.size()));

        QVERIFY(query.exec("SELECT \"Поле 1\", \"Поле 2\", \"Поле 3\", \"Поле 4\" FROM awkward ORDER BY 1"));
        int r = 0;
        while (query.next()) {
            QCOMPARE(query.value(0).toInt(), r);
            for (int c = 1; c < kColumns; ++c) {
                // Checked apart from the text, since a NULL also reads as an empty string. It
                // catches a null QString stored as NULL, and the text "\N" taken for COPY's NULL
                // marker.
                QVERIFY2(!query.value(c).isNull(), qPrintable(QStringLiteral("row %1 column %2").arg(r).arg(c)));
                QString expected = rows[std::size_t(r)][c];
                // The size test keeps the emoji out of this branch: it too is made of surrogates,
                // but of two, and comes back unchanged.
                if (expected.size() == 1 && expected[0].isSurrogate()) {
                    expected = QString(QChar::ReplacementCharacter);
                }
                QCOMPARE(query.value(c).toString(), expected);
            }
            ++r;
        }
        // The loop body would pass on an empty or shortened table, so the number of rows read is
        // checked as well.
        QCOMPARE(r, int(rows.size()));
    }

    // An empty field of a table file is stored by the import as an empty text: the copy stores
    // an empty value, null or not, the same way.
    void shouldStoreAnEmptyValueAsTheImportDoes()
    {
        PostgresTestSchema server;
        KARDOVIA_QTEST_REQUIRE_POSTGRES(server);
        QSqlDatabase db = server.database();
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        kardovia::StandaloneTable file(3);
        const std::vector<std::u16string> record{u"", u"x", u""};
        file.appendRecord(record);
        const QString path = folder.filePath(QStringLiteral("empty.txt"));
        file.write(path.toStdU16String());
        QVERIFY(kardovia::importTableFile(path, db, QStringLiteral("imported")));

        QSqlQuery query(db);
        // The same column names as in the imported table, so that one query text can be put to
        // both.
        QVERIFY(query.exec("CREATE TABLE copied (\"Поле 1\" TEXT, \"Поле 2\" TEXT, \"Поле 3\" TEXT)"));
        QVERIFY(db.transaction());
        // The first field is a null QString and the third an empty one that is not null; both
        // stand against the empty fields of the file's record.
        const Rows rows{{QString(), QStringLiteral("x"), QStringLiteral("")}};
        const CopyOutcome outcome = kardovia::postgres::copyInto(db, quoted(db, QStringLiteral("copied")),
                                                                 quotedColumns(db, 3), sourceOf(rows));
        QVERIFY2(outcome.status == CopyOutcome::Status::Copied, qPrintable(outcome.error.text()));
        QVERIFY(db.commit());

        // Asks of each empty column both whether it is NULL and whether it equals '', because
        // comparing NULL with '' gives NULL rather than false.
        const QString shape = QStringLiteral("SELECT \"Поле 1\" IS NULL, \"Поле 1\" = '', \"Поле 3\" IS NULL, "
                                             "\"Поле 3\" = '', \"Поле 2\" FROM %1");
        QVERIFY(query.exec(shape.arg(QStringLiteral("imported"))));
        QVERIFY(query.next());
        const QSqlRecord imported = query.record();
        QVERIFY(query.exec(shape.arg(QStringLiteral("copied"))));
        QVERIFY(query.next());
        // Compares the copied row with the imported one answer by answer. Agreement alone would
        // also hold if both ways stored NULL, which the check after the loop rules out.
        for (int c = 0; c < imported.count(); ++c) {
            QCOMPARE(query.value(c), imported.value(c));
        }
        QCOMPARE(query.value(1).toBool(), true); // an empty text, not NULL
    }

    // A CHECK that the last row breaks, after earlier buffers went in: the server's code and the
    // row it names come back, and the caller's rollback leaves no table.
    void shouldLeaveNothingWhenTheLastRowIsRefused_data()
    {
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("kind");
        // 23514 is PostgreSQL's code for a broken CHECK; the row's text is the one value that the
        // table's constraint forbids.
        QTest::newRow("a CHECK") << QStringLiteral("запрещено") << QStringLiteral("23514")
                                 << int(kardovia::ModelFailure::Kind::Constraint);
        // The table file can hold U+0000; the server's texts cannot.
        QTest::newRow("U+0000") << QString(QChar(0)) + u'x' << QStringLiteral("22021")
                                << int(kardovia::ModelFailure::Kind::Other);
    }

    void shouldLeaveNothingWhenTheLastRowIsRefused()
    {
        QFETCH(QString, last);
        QFETCH(QString, code);
        QFETCH(int, kind);
        PostgresTestSchema server;
        KARDOVIA_QTEST_REQUIRE_POSTGRES(server);
        QSqlDatabase db = server.database();
        Rows rows;
        for (int r = 1; r <= 20000; ++r) {
            // Rows are counted from 1, so the refused one is number 20000, the same number
            // `failedRow` must give. The 20 letters of the second column add 40 bytes to each row,
            // which helps fill buffers before the last row is reached.
            rows.push_back({r == 20000 ? last : QStringLiteral("значение %1").arg(r), QString(20, u'ы')});
        }
        // The table is created inside the transaction. PostgreSQL rolls back table creation too,
        // so the rollback takes away the table along with the rows sent.
        QVERIFY(db.transaction());
        QSqlQuery query(db);
        QVERIFY(
            query.exec("CREATE TABLE checked (\"Поле 1\" TEXT CHECK (\"Поле 1\" <> 'запрещено'), \"Поле 2\" TEXT)"));
        std::vector<qint64> heard;
        const CopyOutcome outcome = kardovia::postgres::copyInto(
            db, quoted(db, QStringLiteral("checked")), quotedColumns(db, 2), sourceOf(rows), [&](qint64 sent) {
                heard.push_back(sent);
                return true;
            });
        QCOMPARE(outcome.status, CopyOutcome::Status::Failed);
        // The SQLSTATE has to arrive in nativeErrorCode(), where the driver also puts it.
        QCOMPARE(outcome.error.nativeErrorCode(), code);
        QCOMPARE(outcome.error.type(), QSqlError::StatementError);
        QCOMPARE(outcome.failedRow, qint64(20000));
        QVERIFY(!outcome.connectionLost);
        // At least two reports show that data had gone out before the refusal, so this is not a
        // copy that failed at its start.
        QVERIFY(heard.size() >= 2);
        kardovia::ModelFailure failure;
        kardovia::describeSqlError(outcome.error, db, failure);
        QCOMPARE(int(failure.kind), kind);

        QVERIFY(db.rollback());
        QVERIFY(!tableExists(db, QStringLiteral("checked")));
        // A plain query after the rollback shows that the connection has left both the copy and
        // the failed transaction; inside the latter the server would refuse it.
        QVERIFY(query.exec("SELECT 1"));
        QVERIFY(query.next());
    }

    // Ended from the side of the caller: by its progress, or by an exception from its source.
    void shouldLeaveNothingWhenStopped_data()
    {
        QTest::addColumn<bool>("throwing");
        QTest::newRow("the progress stops it") << false;
        QTest::newRow("the source throws") << true;
    }

    void shouldLeaveNothingWhenStopped()
    {
        QFETCH(bool, throwing);
        PostgresTestSchema server;
        KARDOVIA_QTEST_REQUIRE_POSTGRES(server);
        QSqlDatabase db = server.database();
        QVERIFY(db.transaction());
        QSqlQuery query(db);
        QVERIFY(query.exec("CREATE TABLE stopped (\"Поле 1\" TEXT)"));
        // `given` counts the calls of the source and `heard` the reports of the progress; both
        // live outside the lambdas, so they can be checked even after the exception.
        qint64 given = 0;
        int heard = 0;
        const auto source = [&](std::span<QStringView> fields) {
            // Thrown on the call after 30000 rows were given, with the copy well under way.
            if (throwing && given == 30000) {
                throw std::runtime_error("the source failed");
            }
            // Static because the field is a view: the string must still be there after the lambda
            // returns.
            static const QString value = QStringLiteral("строка со значением");
            fields[0] = value;
            return ++given <= 100000;
        };
        // In the throwing case the short circuit returns true and leaves `heard` at 0, so only the
        // source ends the copy. Otherwise the first report goes on (1 < 2) and the second stops it
        // (2 < 2 is false).
        const auto progress = [&](qint64) { return throwing || ++heard < 2; };
        const QString table = quoted(db, QStringLiteral("stopped"));
        if (throwing) {
            // The source's own exception type must pass through copyInto unchanged, and the
            // rollback below must then work on the same connection.
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, (void)kardovia::postgres::copyInto(
                                                             db, table, quotedColumns(db, 1), source, progress));
        } else {
            const CopyOutcome outcome = kardovia::postgres::copyInto(db, table, quotedColumns(db, 1), source, progress);
            QCOMPARE(outcome.status, CopyOutcome::Status::Stopped);
            QCOMPARE(heard, 2);
            // Stopped part-way: some rows were counted, but fewer than the source had to offer.
            QVERIFY(outcome.rows > 0 && outcome.rows < 100000);
            QVERIFY(!outcome.connectionLost);
        }
        QVERIFY(given < 100000);
        QVERIFY(db.rollback());
        QVERIFY(!tableExists(db, QStringLiteral("stopped")));
        // Asks the server's catalogue as well as the driver, limited to this test's schema so that
        // a table of the same name elsewhere does not count.
        QVERIFY(query.exec(
            QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = '%1' AND tablename = 'stopped'")
                .arg(server.schema())));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 0);
    }

    // The server process ended under the copy from another connection: reported as a lost
    // connection, which the error kinds read as such too.
    void shouldTellALostConnection()
    {
        PostgresTestSchema server;
        KARDOVIA_QTEST_REQUIRE_POSTGRES(server);
        QSqlDatabase db = server.database();
        // A second connection is needed because the first one is busy with the COPY when its
        // server process is to be ended.
        QSqlDatabase other = server.openConnection(QStringLiteral("terminator"));
        QVERIFY(other.isOpen());
        QSqlQuery query(db);
        QVERIFY(query.exec("SELECT pg_backend_pid()"));
        QVERIFY(query.next());
        // The process id has to be read before the copy starts, while the connection can still
        // answer queries.
        const int pid = query.value(0).toInt();
        query.finish();
        QVERIFY(db.transaction());
        QVERIFY(query.exec("CREATE TABLE ended (\"Поле 1\" TEXT)"));

        bool terminated = false;
        qint64 given = 0;
        const auto source = [&](std::span<QStringView> fields) {
            static const QString value = QStringLiteral("строка, которую сервер не сохранит");
            fields[0] = value;
            // Far more rows than are needed: pg_terminate_backend() reports that the signal was
            // sent, not that the process has gone, so the copy must still have data to send when
            // the connection breaks.
            return ++given <= 2000000;
        };
        const auto progress = [&](qint64) {
            // Runs on the first report and, if the server did not confirm the signal, again on the
            // next. Returning true afterwards leaves the lost connection, not a stop by the
            // progress, as the reason for the copy's end.
            if (!terminated) {
                QSqlQuery end(other);
                terminated = end.exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid)) && end.next() &&
                             end.value(0).toBool();
            }
            return true;
        };
        const CopyOutcome outcome = kardovia::postgres::copyInto(db, quoted(db, QStringLiteral("ended")),
                                                                 quotedColumns(db, 1), source, progress);
        QVERIFY(terminated);
        QCOMPARE(outcome.status, CopyOutcome::Status::Failed);
        QVERIFY2(outcome.connectionLost, qPrintable(outcome.error.text()));
        QCOMPARE(outcome.error.type(), QSqlError::ConnectionError);
        // The copy gave up before the source ran dry, so the loss was noticed while rows were
        // still being sent.
        QVERIFY(given < 2000000);
        kardovia::ModelFailure failure;
        kardovia::describeSqlError(outcome.error, db, failure);
        QCOMPARE(failure.kind, kardovia::ModelFailure::Kind::ConnectionLost);

        // Asked through the other connection, as the first is dead. Nobody rolled back here: the
        // server drops an uncommitted table when its session ends.
        QSqlQuery check(other);
        QVERIFY(
            check.exec(QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = '%1' AND tablename = 'ended'")
                           .arg(server.schema())));
        QVERIFY(check.next());
        QCOMPARE(check.value(0).toInt(), 0);
        check.finish();
        db.close(); // opened again by the schema's end, to drop it
    }

    // Out again: every value the text the driver gives for it, NULL a null view, for the column
    // types whose text is the driver's; the others are told apart.
    void shouldReadRowsOutAsTheDriverDoes()
    {
        PostgresTestSchema server;
        KARDOVIA_QTEST_REQUIRE_POSTGRES(server);
        QSqlDatabase db = server.database();
        QSqlQuery query(db);
        QVERIFY(query.exec("CREATE TABLE kinds (n INTEGER PRIMARY KEY, t TEXT, v VARCHAR(40), c CHAR(6), b BIGINT)"));
        QVERIFY(db.transaction());
        Rows rows;
        const QStringList& texts = awkwardTexts();
        for (int r = 0; r < 3000; ++r) {
            // CHAR(6) pads with blanks, so "ж7" is stored with four behind it, and both ways of
            // reading must show them. The BIGINT runs from -7 through 2999999993, past 32 bits;
            // the cast to qint64 comes before the multiplication to keep it from overflowing.
            rows.push_back({QString::number(r), texts[r % texts.size()], texts[(r + 1) % texts.size()].left(40),
                            QStringLiteral("ж%1").arg(r % 100), QString::number(qint64(r) * 3000000000LL - 7)});
        }
        const QStringList columns{"n", "t", "v", "c", "b"};
        const CopyOutcome in = kardovia::postgres::copyInto(db, QStringLiteral("kinds"), columns, sourceOf(rows));
        QVERIFY2(in.status == CopyOutcome::Status::Copied, qPrintable(in.error.text()));
        QVERIFY(db.commit());
        // Adds what the copied rows lack: real NULLs beside an empty text, and control characters
        // that COPY writes out as escapes. The negative keys sort these two rows before the 3000
        // copied ones.
        QVERIFY(query.exec("INSERT INTO kinds VALUES (-1, NULL, '', NULL, NULL), "
                           "(-2, E'bell\\b form\\f vertical\\v', E'\\x01', 'a', 0)"));
        QVERIFY(kardovia::postgres::copyOutReadsAsTheDriver(db.record("kinds")));

        const QString select = QStringLiteral("SELECT n, t, v, c, b FROM kinds ORDER BY n");
        // The query is not forward-only, so the driver already holds its whole result and next()
        // can step through it while the copy occupies the same connection.
        QVERIFY(query.exec(select));
        int heard = 0;
        bool same = true;
        const CopyOutcome out = kardovia::postgres::copyOutOf(db, select, [&](std::span<const QStringView> fields) {
            // The two readings advance in step; a wrong number of fields or a driver result that
            // ends early stops the copy by returning false.
            if (fields.size() != 5 || !query.next()) {
                same = false;
                return false;
            }
            for (int c = 0; c < 5 && same; ++c) {
                const QVariant value = query.value(c);
                const QStringView field = fields[std::size_t(c)];
                // NULL is compared first: in the row with key -1, `t` is NULL and `v` is empty,
                // and as strings the two would look alike.
                if (value.isNull() != field.isNull() || (!value.isNull() && value.toString() != field)) {
                    qWarning("row %d column %d: %s against %s", heard, c, qPrintable(value.toString()),
                             qPrintable(field.toString()));
                    same = false;
                }
            }
            ++heard;
            return same;
        });
        QVERIFY2(out.status == CopyOutcome::Status::Copied, qPrintable(out.error.text()));
        QVERIFY(same);
        QCOMPARE(heard, 3002);
        QCOMPARE(out.rows, qint64(3002));
        // The driver must have no row left over, which would mean that the copy had delivered too
        // few.
        QVERIFY(!query.next());

        QVERIFY(query.exec("CREATE TABLE others (n INTEGER, yes BOOLEAN, amount NUMERIC(8,2), at TIMESTAMP)"));
        const QSqlRecord others = db.record("others");
        QVERIFY(kardovia::postgres::copyOutReadsAsTheDriver(others, {"n"}));
        // One unsuitable column is enough to refuse the whole record. A BOOLEAN, for instance, is
        // written by COPY as "t", while the driver's value reads as "true".
        QVERIFY(!kardovia::postgres::copyOutReadsAsTheDriver(others));
        QVERIFY(!kardovia::postgres::copyOutReadsAsTheDriver(others, {"n", "amount"}));
        // A name that the record does not contain gives false instead of being passed over.
        QVERIFY(!kardovia::postgres::copyOutReadsAsTheDriver(others, {"missing"}));
    }

    // Stopped by its sink, ended by an exception from it, and refused by the server: the
    // connection goes on.
    void shouldEndACopyOutItsSinkStops()
    {
        PostgresTestSchema server;
        KARDOVIA_QTEST_REQUIRE_POSTGRES(server);
        QSqlDatabase db = server.database();
        int heard = 0;
        // Two million rows of over 200 characters are far more than the sink takes, so the copy
        // has to be ended while the server still has rows to send.
        const CopyOutcome stopped = kardovia::postgres::copyOutOf(
            db, QStringLiteral("SELECT i, repeat('x', 200) FROM generate_series(1, 2000000) AS i"),
            [&](std::span<const QStringView> fields) {
                if (fields.size() != 2 || fields[0] != QString::number(heard + 1)) {
                    return false;
                }
                // Accepts rows 1 to 9 and returns false on the tenth. The refused row is heard but
                // not counted, hence 10 in `heard` and 9 in `rows`.
                return ++heard < 10;
            });
        QCOMPARE(stopped.status, CopyOutcome::Status::Stopped);
        QCOMPARE(heard, 10);
        QCOMPARE(stopped.rows, qint64(9));
        QVERIFY(!stopped.connectionLost);

        QVERIFY_THROWS_EXCEPTION(
            std::runtime_error,
            (void)kardovia::postgres::copyOutOf(db, QStringLiteral("SELECT i FROM generate_series(1, 2000000) AS i"),
                                                [](std::span<const QStringView> fields) -> bool {
                                                    // Throws on the fifth of two million rows, so here
                                                    // too the copy is left with most of its data unread.
                                                    if (fields[0] == QStringLiteral("5")) {
                                                        throw std::runtime_error("the sink failed");
                                                    }
                                                    return true;
                                                }));
        QSqlQuery query(db); // through the driver, which meets what the copy left on the connection
        QVERIFY2(query.exec("SELECT 41 + 1"), qPrintable(query.lastError().text()));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 42);
        query.finish();

        const CopyOutcome refused = kardovia::postgres::copyOutOf(db, QStringLiteral("SELECT * FROM nowhere"),
                                                                  [](std::span<const QStringView>) { return true; });
        QCOMPARE(refused.status, CopyOutcome::Status::Failed);
        // 42P01 is PostgreSQL's code for a table that does not exist. No transaction is open in
        // this test, so the refusal leaves nothing to roll back and the next query can run at
        // once.
        QCOMPARE(refused.error.nativeErrorCode(), QStringLiteral("42P01"));
        QVERIFY(!refused.connectionLost);

        QVERIFY(query.exec("SELECT 41 + 1"));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 42);
    }
};

// Makes a QCoreApplication and no GUI, so the test can run without a display.
QTEST_GUILESS_MAIN(PostgresCopyTest)
#include "PostgresCopyTest.moc"
