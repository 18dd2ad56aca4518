// Finding a text from the navigator: over a QStandardItemModel and a sorting proxy (the model's
// own match(), case-insensitive in Russian and English, Ё as Е when asked, wrapping round),
// over a QSqlTableModel fetched only as far as the match, and over the large-table model at a
// million rows on SQLite and PostgreSQL, where SQLite's trace and PostgreSQL's table statistics
// show that one query reaches the match and no row between is read.
#include "SqliteFile.h"

#include "sql/KeyedTableAdapter.h"
#include "sql/KeyedTableModel.h"
#include "sql/SqlTableAdapter.h"
#include "support/PostgresServer.h"
#include "ui/ModelNavigator.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QSqlDriver>
#include <QSqlTableModel>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

#include <sqlite3.h>

#include <memory>

using namespace kardovia;
using namespace kardovia::testing;

namespace {

const QString kWrappedToStart = QStringLiteral("Поиск продолжен с начала");
const QString kWrappedToEnd = QStringLiteral("Поиск продолжен с конца");
const QString kNotFound = QStringLiteral("Не найдено");

// The statements SQLite runs on a connection while the log lives, as SQLite's trace gives them.
class StatementLog {
  public:
    explicit StatementLog(const QSqlDatabase& db)
    {
        const QVariant handle = db.driver()->handle();
        if (qstrcmp(handle.typeName(), "sqlite3*") != 0) {
            qFatal("not an SQLite connection");
        }
        sqlite_ = *static_cast<sqlite3* const*>(handle.constData());
        sqlite3_trace_v2(sqlite_, SQLITE_TRACE_STMT | SQLITE_TRACE_ROW, &StatementLog::trace, this);
    }
    ~StatementLog() { sqlite3_trace_v2(sqlite_, 0, nullptr, nullptr); }
    StatementLog(const StatementLog&) = delete;
    StatementLog& operator=(const StatementLog&) = delete;

    QStringList statements;
    int rows = 0; // rows the statements gave back to the model

  private:
    static int trace(unsigned type, void* log, void* statement, void* text)
    {
        auto* self = static_cast<StatementLog*>(log);
        if (type == SQLITE_TRACE_ROW) {
            ++self->rows;
        } else {
            Q_UNUSED(statement);
            self->statements << QString::fromUtf8(static_cast<const char*>(text));
        }
        return 0;
    }
    sqlite3* sqlite_ = nullptr;
};

// What PostgreSQL's statistics tell of one table's reads on a connection: the scans of it (one
// for each statement that read it, its index or its rows) and the rows those scans read on the
// server.
// The counters of the connection's own statements are flushed to the statistics when it goes
// idle after pg_stat_force_next_flush().
struct TableReads {
    qint64 scans = 0;
    qint64 rows = 0;

    static TableReads of(const QSqlDatabase& db, const QString& table)
    {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("SELECT pg_stat_force_next_flush()"))) {
            qFatal("%s", qPrintable(query.lastError().text()));
        }
        query.prepare(QStringLiteral("SELECT coalesce(seq_scan, 0) + coalesce(idx_scan, 0), "
                                     "coalesce(seq_tup_read, 0) + coalesce(idx_tup_fetch, 0) "
                                     "FROM pg_stat_user_tables WHERE relid = to_regclass(?)"));
        query.addBindValue(table);
        if (!query.exec() || !query.next()) {
            qFatal("no statistics of %s: %s", qPrintable(table), qPrintable(query.lastError().text()));
        }
        return {query.value(0).toLongLong(), query.value(1).toLongLong()};
    }
    TableReads operator-(const TableReads& before) const { return {scans - before.scans, rows - before.rows}; }
};

// A shown form with a navigator alone on it, so that nothing else reads the model.
struct FindForm {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    ModelNavigator* navigator = new ModelNavigator(window.get());

    FindForm()
    {
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(navigator);
        window->resize(640, 120);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) {
            qFatal("the form did not show");
        }
    }
    [[nodiscard]] QString current(int column) const
    {
        return navigator->model()->index(navigator->currentRow(), column).data().toString();
    }
};

// Surname and city: Cyrillic and Latin letters in both cases, Ё in either column, and texts
// with LIKE's and GLOB's wildcards.
const QList<QStringList> kPeople = {
    {QStringLiteral("Иванов"), QStringLiteral("Москва")},  {QStringLiteral("Петров"), QStringLiteral("Тверь")},
    {QStringLiteral("ЁЛКИН"), QStringLiteral("Казань")},   {QStringLiteral("Smith"), QStringLiteral("London")},
    {QStringLiteral("иванова"), QStringLiteral("Ёлкино")}, {QStringLiteral("Sidorov"), QStringLiteral("MOSCOW")},
    {QStringLiteral("a_b"), QStringLiteral("100%")},
};

// Types `typed` into `edit` a key at a time, as a user does (QTest::keyClicks takes Latin-1 alone).
void typeInto(QWidget* edit, const QString& typed)
{
    for (const QChar ch : typed) {
        QTest::sendKeyEvent(QTest::Press, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

void fill(QStandardItemModel& model)
{
    model.setHorizontalHeaderLabels({QStringLiteral("Фамилия"), QStringLiteral("Город")});
    for (const QStringList& person : kPeople) {
        model.appendRow({new QStandardItem(person[0]), new QStandardItem(person[1])});
    }
}

} // namespace

class FindTest : public QObject {
    Q_OBJECT

  private:
    // The table of finds over kPeople, for every model that holds them.
    static void findCases()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("yoAsYe");
        QTest::addColumn<bool>("backward");
        QTest::addColumn<int>("expected"); // -1: not found, the cursor staying
        QTest::addColumn<QString>("notice");

        QTest::newRow("russian, other case") << 0 << "ИВАН" << -1 << false << false << 4 << QString();
        QTest::newRow("wraps to the start") << 4 << "иван" << -1 << false << false << 0 << kWrappedToStart;
        QTest::newRow("english, other case") << 0 << "moscow" << -1 << false << false << 5 << QString();
        QTest::newRow("Е is not Ё unless asked") << 0 << "елк" << -1 << false << false << -1 << kNotFound;
        QTest::newRow("Е finds Ё when asked") << 0 << "елк" << -1 << true << false << 2 << QString();
        QTest::newRow("Ё finds ё in another column") << 2 << "ёЛк" << -1 << true << false << 4 << QString();
        QTest::newRow("one column: the only match") << 2 << "ёлк" << 0 << true << false << 2 << kWrappedToStart;
        QTest::newRow("one column: none there") << 0 << "москва" << 0 << false << false << -1 << kNotFound;
        QTest::newRow("previous") << 4 << "иван" << -1 << false << true << 0 << QString();
        QTest::newRow("previous wraps to the end") << 0 << "иван" << -1 << false << true << 4 << kWrappedToEnd;
        QTest::newRow("underscore is itself") << 0 << "_" << -1 << false << false << 6 << QString();
        QTest::newRow("percent is itself") << 0 << "0%" << -1 << false << false << 6 << QString();
        QTest::newRow("percent alone is no wildcard") << 0 << "%%" << -1 << false << false << -1 << kNotFound;
        QTest::newRow("star is no wildcard") << 0 << "*" << -1 << false << false << -1 << kNotFound;
        QTest::newRow("question mark is no wildcard") << 0 << "?" << -1 << false << false << -1 << kNotFound;
    }

    static void runFindCase(FindForm& form)
    {
        QFETCH(int, start);
        QFETCH(QString, text);
        QFETCH(int, column);
        QFETCH(bool, yoAsYe);
        QFETCH(bool, backward);
        QFETCH(int, expected);
        QFETCH(QString, notice);

        form.navigator->setCurrentRow(start);
        form.navigator->setFindText(text);
        form.navigator->setFindColumn(column);
        form.navigator->setFindYoAsYe(yoAsYe);
        const bool found = backward ? form.navigator->findPrevious() : form.navigator->findNext();
        QCOMPARE(found, expected >= 0);
        QCOMPARE(form.navigator->currentRow(), expected >= 0 ? expected : start);
        QCOMPARE(form.navigator->findNotice(), notice);
    }

    static QStringList peopleTable()
    {
        QStringList schema{QStringLiteral("CREATE TABLE people (surname TEXT, city TEXT, id INTEGER PRIMARY KEY)")};
        for (int i = 0; i < kPeople.size(); ++i) {
            schema << QStringLiteral("INSERT INTO people VALUES ('%1', '%2', %3)")
                          .arg(kPeople[i][0], kPeople[i][1])
                          .arg(i + 1);
        }
        return schema;
    }

  private Q_SLOTS:
    void overStandardItemModel_data() { findCases(); }
    void overStandardItemModel()
    {
        QStandardItemModel model;
        fill(model);
        FindForm form;
        form.navigator->setModel(&model);
        runFindCase(form);
    }

    void overKeyedTableOnSqlite_data() { findCases(); }
    void overKeyedTableOnSqlite()
    {
        SqliteFile file(peopleTable());
        KeyedTableModel table(nullptr, file.db());
        QVERIFY(table.setTable(QStringLiteral("people")));
        QVERIFY(table.select());
        KeyedTableAdapter adapter(&table);
        FindForm form;
        form.navigator->setAdapter(&adapter);
        runFindCase(form);
    }

    void overKeyedTableOnPostgres_data() { findCases(); }
    void overKeyedTableOnPostgres()
    {
        test::PostgresTestSchema schema;
        KARDOVIA_QTEST_REQUIRE_POSTGRES(schema);
        for (const QString& statement : peopleTable()) {
            QSqlQuery query(schema.database());
            QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
        }
        KeyedTableModel table(nullptr, schema.database());
        QVERIFY(table.setTable(QStringLiteral("people")));
        QVERIFY(table.select());
        KeyedTableAdapter adapter(&table);
        FindForm form;
        form.navigator->setAdapter(&adapter);
        runFindCase(form);
    }

    // Over a proxy that sorts, the next match is the next in the proxy's order.
    void overSortingProxy()
    {
        QStandardItemModel model;
        for (const QString& surname : {QStringLiteral("Сидоров"), QStringLiteral("Антонов"), QStringLiteral("Петров"),
                                       QStringLiteral("Борисов")}) {
            model.appendRow(new QStandardItem(surname));
        }
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        proxy.sort(0);
        FindForm form;
        form.navigator->setModel(&proxy);
        QCOMPARE(form.current(0), QStringLiteral("Антонов"));
        form.navigator->setFindText(QStringLiteral("ОВ"));
        QVERIFY(form.navigator->findNext());
        QCOMPARE(form.current(0), QStringLiteral("Борисов"));
        QVERIFY(form.navigator->findNext());
        QCOMPARE(form.current(0), QStringLiteral("Петров"));
        QVERIFY(form.navigator->findPrevious());
        QCOMPARE(form.current(0), QStringLiteral("Борисов"));
    }

    // Typed into the find box: found from the current record on, which stays when it matches;
    // Enter goes to the next, Shift+Enter to the previous; the field list offers the headers.
    void findAsYouType()
    {
        QStandardItemModel model;
        fill(model);
        FindForm form;
        form.navigator->setModel(&model);
        const int barHeight = form.navigator->height();
        QVERIFY(!form.navigator->isFindBoxVisible());
        form.navigator->showFindBox();
        QVERIFY(form.navigator->isFindBoxVisible());
        QVERIFY(form.navigator->height() > barHeight);
        auto* text = form.navigator->findChild<QLineEdit*>(QStringLiteral("txtFind"));
        QVERIFY(text != nullptr);
        QVERIFY(text->isVisible());
        QTRY_VERIFY(text->hasFocus());

        typeInto(text, QStringLiteral("ива"));
        QCOMPARE(form.navigator->currentRow(), 0); // the current record matches: it stays
        typeInto(text, QStringLiteral("нова"));
        QCOMPARE(form.navigator->currentRow(), 4);
        QCOMPARE(form.navigator->findText(), QStringLiteral("иванова"));
        QTest::keyClick(text, Qt::Key_Backspace);
        QCOMPARE(form.navigator->currentRow(), 4); // "иванов" still matches here
        QTest::keyClick(text, Qt::Key_Return);
        QCOMPARE(form.navigator->currentRow(), 0);
        QCOMPARE(form.navigator->findNotice(), kWrappedToStart);
        QTest::keyClick(text, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(form.navigator->currentRow(), 4);
        QCOMPARE(form.navigator->findNotice(), kWrappedToEnd);

        auto* fields = form.navigator->findChild<QComboBox*>(QStringLiteral("cboFindField"));
        QVERIFY(fields != nullptr);
        QCOMPARE(fields->count(), 3);
        QCOMPARE(fields->itemText(2), QStringLiteral("Город"));
        form.navigator->setFindColumn(1);
        QCOMPARE(fields->currentIndex(), 2);

        form.navigator->setFindBoxVisible(false);
        QCOMPARE(form.navigator->height(), barHeight);
    }

    // QSqlTableModel fetches 256 rows at a time: a match at row 700 is reached by fetching as
    // far as it, not to the end.
    void overSqlTableModelPastTheFirstFetch()
    {
        SqliteFile file(
            {QStringLiteral("CREATE TABLE people (id INTEGER PRIMARY KEY, surname TEXT)"),
             QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                            "INSERT INTO people SELECT i, 'Фамилия ' || i FROM n"),
             QStringLiteral("UPDATE people SET surname = 'Искомый' WHERE id = 701")});
        QSqlTableModel table(nullptr, file.db());
        table.setTable(QStringLiteral("people"));
        table.setEditStrategy(QSqlTableModel::OnManualSubmit);
        QVERIFY(table.select());
        SqlTableAdapter adapter(&table);
        FindForm form;
        form.navigator->setAdapter(&adapter);
        QCOMPARE(table.rowCount(), 256);
        form.navigator->setFindText(QStringLiteral("ИСКОМ"));
        QVERIFY(form.navigator->findNext());
        QCOMPARE(form.navigator->currentRow(), 700);
        QCOMPARE(form.current(1), QStringLiteral("Искомый"));
        QVERIFY(table.rowCount() < 2000);
        QVERIFY(table.canFetchMore());
    }

    // A million rows: the match half a million rows away is reached by one query that gives
    // back one row, and one count; the rows read after it are the window the cursor shows.
    // Without the find of the model's own, the cursor's move would count an offset of half a
    // million keys to reach the match's window.
    void millionRowsOnSqliteReadNoRowBetween()
    {
        constexpr int kRows = 1'000'000;
        SqliteFile file({QStringLiteral("CREATE TABLE people (id INTEGER PRIMARY KEY, surname TEXT, city TEXT)"),
                         QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                        "INSERT INTO people SELECT i, 'Фамилия ' || i, 'Город' FROM n")
                             .arg(kRows),
                         QStringLiteral("UPDATE people SET surname = 'Ёжиков' WHERE id = 500001")});
        KeyedTableModel table(nullptr, file.db());
        QVERIFY(table.setTable(QStringLiteral("people")));
        QVERIFY(table.select());
        KeyedTableAdapter adapter(&table);
        FindForm form;
        form.navigator->setAdapter(&adapter);
        QCOMPARE(form.navigator->currentRow(), 0);
        QCOMPARE(form.current(1), QStringLiteral("Фамилия 1")); // the card shows the first record
        form.navigator->setFindText(QStringLiteral("ежик"));
        form.navigator->setFindYoAsYe(true);

        StatementLog log(file.db());
        QVERIFY(form.navigator->findNext());
        QCOMPARE(form.navigator->currentRow(), 500000);
        QCOMPARE(form.current(1), QStringLiteral("Ёжиков"));
        // The find, which gives back the match; the count of the keys before it, which gives its
        // row; and the rows after it, read on from its key for the window the cursor shows.
        QVERIFY2(log.statements.size() == 3, qPrintable(log.statements.join(u'\n')));
        QVERIFY2(log.statements[0].contains(QStringLiteral("GLOB")) &&
                     log.statements[0].endsWith(QStringLiteral("LIMIT 1")),
                 qPrintable(log.statements[0]));
        QVERIFY2(log.statements[1].startsWith(QStringLiteral("SELECT COUNT(*)")), qPrintable(log.statements[1]));
        QVERIFY2(log.statements[2].endsWith(QStringLiteral("LIMIT %1").arg(table.windowSize() - 1)),
                 qPrintable(log.statements[2]));
        for (const QString& statement : std::as_const(log.statements)) {
            QVERIFY2(!statement.contains(QStringLiteral("OFFSET")), qPrintable(statement));
        }
        // One row from the find, one from the count, the window's others: none of the half a
        // million rows between.
        QCOMPARE(log.rows, 2 + table.windowSize() - 1);

        // Back from the end: the only match again, wrapping round.
        QVERIFY(form.navigator->findNext());
        QCOMPARE(form.navigator->currentRow(), 500000);
        QCOMPARE(form.navigator->findNotice(), kWrappedToStart);
    }

    // The same million on PostgreSQL, ILIKE folding the Russian case.
    void millionRowsOnPostgres()
    {
        test::PostgresTestSchema schema;
        KARDOVIA_QTEST_REQUIRE_POSTGRES(schema);
        QSqlQuery query(schema.database());
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE people (id INTEGER PRIMARY KEY, surname TEXT, city TEXT)")));
        QVERIFY(query.exec(QStringLiteral("INSERT INTO people SELECT i, 'Фамилия ' || i, 'Город' "
                                          "FROM generate_series(1, 1000000) AS i")));
        QVERIFY(query.exec(QStringLiteral("UPDATE people SET surname = 'Ёжиков' WHERE id IN (500001, 900001)")));
        KeyedTableModel table(nullptr, schema.database());
        QVERIFY(table.setTable(QStringLiteral("people")));
        QVERIFY(table.select());
        KeyedTableAdapter adapter(&table);
        FindForm form;
        form.navigator->setAdapter(&adapter);
        QCOMPARE(form.current(1), QStringLiteral("Фамилия 1")); // the card shows the first record
        form.navigator->setFindText(QStringLiteral("ЕЖИК"));
        form.navigator->setFindYoAsYe(true);
        // One scan for each statement: no parallel workers scanning beside the statement's own.
        QVERIFY(query.exec(QStringLiteral("SET max_parallel_workers_per_gather = 0")));
        const TableReads before = TableReads::of(schema.database(), QStringLiteral("people"));
        QVERIFY(form.navigator->findNext());
        QCOMPARE(form.navigator->currentRow(), 500000);
        const TableReads find = TableReads::of(schema.database(), QStringLiteral("people")) - before;
        // Three statements read the table, as on SQLite: the find, the count of the keys before
        // the match, and the window from the match on; the planner may look at the key index's
        // ends for each, a scan more. A cursor that walked to the match would scan the table
        // once for each window between, some four thousand times.
        QVERIFY2(find.scans >= 3 && find.scans <= 6,
                 qPrintable(QStringLiteral("%1 scans, %2 rows").arg(find.scans).arg(find.rows)));
        // A control: the same counters see the windows a walk reads, the card showing each
        // record it stops at.
        const TableReads beforeWalk = TableReads::of(schema.database(), QStringLiteral("people"));
        for (int window = 0; window < 3; ++window) {
            form.navigator->setCurrentRow(form.navigator->currentRow() + table.windowSize());
            QCOMPARE(form.current(0).toInt(), form.navigator->currentRow() + 1);
        }
        QVERIFY((TableReads::of(schema.database(), QStringLiteral("people")) - beforeWalk).scans >= 3);
        form.navigator->setCurrentRow(500000);
        QVERIFY(form.navigator->findNext());
        QCOMPARE(form.navigator->currentRow(), 900000);
        QVERIFY(form.navigator->findPrevious());
        QCOMPARE(form.navigator->currentRow(), 500000);
        form.navigator->setFindYoAsYe(false);
        QVERIFY(!form.navigator->findNext());
        QCOMPARE(form.navigator->currentRow(), 500000);
    }
};

QTEST_MAIN(FindTest)
#include "FindTest.moc"
