// Finding a text half a million records away in a million records of ten text fields, in SQLite
// and in PostgreSQL (the server KARDOVIA_PG names, as in the tests): the navigator's findNext()
// over the large-table model, from the first record to the match, shown; against the same find
// query run by hand on the connection, which gives back the match and nothing else. The find
// looks in every field, and the model starts each time with no window read, as after a select().
// Then a filter by the current record's value of a field that a tenth of the records share,
// applied through the navigator until the first record shows with the count of those it keeps,
// against the count and the first record's query written by hand.
#include "sql/KeyedTableAdapter.h"
#include "sql/KeyedTableModel.h"
#include "support/PostgresServer.h"
#include "ui/ModelNavigator.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace kardovia;

constexpr int kRecords = 1'000'000;
constexpr int kFields = 10;
constexpr int kMatch = 500'001; // the id of the one record that holds the text
const QString kConnection = QStringLiteral("find-bench");
const QString kText = QStringLiteral("искомое");

enum class Backend { SQLite, PostgreSQL };

class SqliteRecords {
  public:
    SqliteRecords()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
        db.setDatabaseName(dir_.filePath(QStringLiteral("records.sqlite")));
        if (!db.open()) {
            qFatal("cannot open the bench database");
        }
        QStringList columns;
        QStringList values;
        for (int f = 1; f <= kFields; ++f) {
            columns << QStringLiteral("f%1 TEXT").arg(f);
            values << QStringLiteral("printf('f%1-%07d', i)").arg(f);
        }
        columns << QStringLiteral("grp INTEGER");
        values << QStringLiteral("i % 10");
        QSqlQuery query(db);
        const bool made =
            query.exec(QStringLiteral("PRAGMA journal_mode = OFF")) &&
            query.exec(QStringLiteral("CREATE TABLE records (id INTEGER PRIMARY KEY, %1)").arg(columns.join(", "))) &&
            query.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                      "INSERT INTO records SELECT i, %2 FROM n")
                           .arg(kRecords)
                           .arg(values.join(", "))) &&
            query.exec(QStringLiteral("UPDATE records SET f5 = 'Искомое слово' WHERE id = %1").arg(kMatch));
        if (!made) {
            qFatal("cannot make the bench table: %s", qPrintable(query.lastError().text()));
        }
    }
    ~SqliteRecords()
    {
        QSqlDatabase::database(kConnection, false).close();
        QSqlDatabase::removeDatabase(kConnection);
    }
    [[nodiscard]] QSqlDatabase db() const { return QSqlDatabase::database(kConnection); }
    [[nodiscard]] QString unavailable() const { return {}; }

  private:
    QTemporaryDir dir_;
};

class PostgresRecords {
  public:
    PostgresRecords()
    {
        if (!schema_.available()) {
            return;
        }
        QStringList columns;
        QStringList values;
        for (int f = 1; f <= kFields; ++f) {
            columns << QStringLiteral("f%1 TEXT").arg(f);
            values << QStringLiteral("'f%1-' || lpad(i::text, 7, '0')").arg(f);
        }
        columns << QStringLiteral("grp INTEGER");
        values << QStringLiteral("i % 10");
        QSqlQuery query(schema_.database());
        const bool made =
            query.exec(QStringLiteral("CREATE TABLE records (id INTEGER PRIMARY KEY, %1)").arg(columns.join(", "))) &&
            query.exec(QStringLiteral("INSERT INTO records SELECT i, %1 FROM generate_series(1, %2) AS i")
                           .arg(values.join(", "))
                           .arg(kRecords)) &&
            query.exec(QStringLiteral("UPDATE records SET f5 = 'Искомое слово' WHERE id = %1").arg(kMatch)) &&
            query.exec(QStringLiteral("VACUUM ANALYZE records"));
        if (!made) {
            qFatal("cannot make the bench table: %s", qPrintable(query.lastError().text()));
        }
    }
    [[nodiscard]] QString unavailable() const { return schema_.unavailable(); }
    [[nodiscard]] QSqlDatabase db() const { return schema_.database(); }

  private:
    kardovia::test::PostgresTestSchema schema_;
};

// The records of `backend`, made on first use and dropped as the application ends.
QSqlDatabase recordsDb(Backend backend, QString* unavailable)
{
    static std::unique_ptr<SqliteRecords> sqlite;
    static std::unique_ptr<PostgresRecords> postgres;
    if (backend == Backend::SQLite) {
        if (!sqlite) {
            sqlite = std::make_unique<SqliteRecords>();
            qAddPostRoutine([] { sqlite.reset(); });
        }
        return sqlite->db();
    }
    if (!postgres) {
        postgres = std::make_unique<PostgresRecords>();
        qAddPostRoutine([] { postgres.reset(); });
    }
    *unavailable = postgres->unavailable();
    return postgres->db();
}

bool recordsReady(benchmark::State& state, Backend backend, QSqlDatabase& db)
{
    QString unavailable;
    db = recordsDb(backend, &unavailable);
    if (!db.isOpen()) {
        state.SkipWithError(qPrintable(unavailable));
        return false;
    }
    return true;
}

// The navigator on the first record, findNext() to the match, half a million records on.
template <Backend backend> void BM_NavigatorFindNext(benchmark::State& state)
{
    QSqlDatabase db;
    if (!recordsReady(state, backend, db)) {
        return;
    }
    KeyedTableModel model(nullptr, db);
    if (!model.setTable(QStringLiteral("records")) || !model.select()) {
        state.SkipWithError("cannot read the records");
        return;
    }
    KeyedTableAdapter adapter(&model);
    ModelNavigator navigator;
    navigator.setAdapter(&adapter);
    navigator.setFindText(kText);
    for (auto _ : state) {
        state.PauseTiming();
        model.select(); // no window at hand
        navigator.setCurrentRow(0);
        state.ResumeTiming();
        if (!navigator.findNext() || navigator.currentRow() != kMatch - 1 ||
            !model.index(navigator.currentRow(), 5).data().toString().startsWith(QStringLiteral("Искомое"))) {
            state.SkipWithError("the find missed the match");
            return;
        }
    }
}

// The find query a host would write for the same search, prepared once and run by hand: the
// match's fields past the first record's key, every field searched.
template <Backend backend> void BM_FindQueryByHand(benchmark::State& state)
{
    QSqlDatabase db;
    if (!recordsReady(state, backend, db)) {
        return;
    }
    QStringList tests;
    QStringList columns{QStringLiteral("id")};
    for (int f = 1; f <= kFields; ++f) {
        columns << QStringLiteral("f%1").arg(f);
    }
    columns << QStringLiteral("grp");
    const bool postgres = backend == Backend::PostgreSQL;
    for (const QString& column : std::as_const(columns)) {
        tests << (postgres ? QStringLiteral("CAST(%1 AS TEXT) ILIKE ?").arg(column)
                           : QStringLiteral("CAST(%1 AS TEXT) GLOB ?").arg(column));
    }
    // The typed text, as each backend matches it without regard to case.
    const QString pattern = postgres ? QStringLiteral("%искомое%") : QStringLiteral("*[Ии][Сс][Кк][Оо][Мм][Оо][Ее]*");
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("SELECT %1 FROM records WHERE id > ? AND (%2) ORDER BY id LIMIT 1")
                           .arg(columns.join(QStringLiteral(", ")), tests.join(QStringLiteral(" OR "))))) {
        state.SkipWithError(qPrintable(query.lastError().text()));
        return;
    }
    for (auto _ : state) {
        query.bindValue(0, 1);
        for (int c = 0; c < columns.size(); ++c) {
            query.bindValue(c + 1, pattern);
        }
        if (!query.exec() || !query.next() || query.value(0).toInt() != kMatch) {
            state.SkipWithError("the query missed the match");
            return;
        }
        benchmark::DoNotOptimize(query.value(5));
        query.finish();
    }
}

constexpr int kGroupColumn = kFields + 1;
constexpr int kGroupRecords = kRecords / 10;

// The navigator on the first record (its group is 1), filtered by that group's value until the
// first record of the group shows, with the count of the group's records.
template <Backend backend> void BM_NavigatorFilterByValue(benchmark::State& state)
{
    QSqlDatabase db;
    if (!recordsReady(state, backend, db)) {
        return;
    }
    KeyedTableModel model(nullptr, db);
    if (!model.setTable(QStringLiteral("records")) || !model.select()) {
        state.SkipWithError("cannot read the records");
        return;
    }
    KeyedTableAdapter adapter(&model);
    ModelNavigator navigator;
    navigator.setAdapter(&adapter);
    navigator.setCurrentField(kGroupColumn);
    for (auto _ : state) {
        state.PauseTiming();
        navigator.clearFilter();
        navigator.setCurrentRow(0);
        state.ResumeTiming();
        if (!navigator.filterByCurrentValue() || model.rowCount() != kGroupRecords || navigator.currentRow() != 0 ||
            model.index(0, 1).data().toString() != QStringLiteral("f1-0000001")) {
            state.SkipWithError("the filter did not show the group");
            return;
        }
    }
}

// The same by hand: the group's records counted, and the first of them read.
template <Backend backend> void BM_FilterQueriesByHand(benchmark::State& state)
{
    QSqlDatabase db;
    if (!recordsReady(state, backend, db)) {
        return;
    }
    QSqlQuery count(db);
    QSqlQuery first(db);
    count.setForwardOnly(true);
    first.setForwardOnly(true);
    if (!count.prepare(QStringLiteral("SELECT COUNT(*) FROM records WHERE grp = ?")) ||
        !first.prepare(QStringLiteral("SELECT * FROM records WHERE grp = ? ORDER BY id LIMIT 1"))) {
        state.SkipWithError(qPrintable(count.lastError().text()));
        return;
    }
    for (auto _ : state) {
        count.bindValue(0, 1);
        first.bindValue(0, 1);
        if (!count.exec() || !count.next() || count.value(0).toInt() != kGroupRecords || !first.exec() ||
            !first.next() || first.value(1).toString() != QStringLiteral("f1-0000001")) {
            state.SkipWithError("the queries missed the group");
            return;
        }
        count.finish();
        first.finish();
    }
}

} // namespace

BENCHMARK(BM_NavigatorFindNext<Backend::SQLite>)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FindQueryByHand<Backend::SQLite>)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_NavigatorFindNext<Backend::PostgreSQL>)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FindQueryByHand<Backend::PostgreSQL>)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_NavigatorFilterByValue<Backend::SQLite>)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FilterQueriesByHand<Backend::SQLite>)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_NavigatorFilterByValue<Backend::PostgreSQL>)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FilterQueriesByHand<Backend::PostgreSQL>)->Unit(benchmark::kMillisecond)->Iterations(10);
