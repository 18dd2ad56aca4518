// The cost of storing only where a record still holds what this desk read: 1000 edits of a
// table model stored in one transaction with the check, against the same edits stored by key
// alone, in SQLite and in PostgreSQL (the tests' server, where KARDOVIA_PG names one); and 1000
// edits of the large-table model, each stored as it is made, with the check and without.
#include "sql/KeyedTableModel_p.h"
#include "sql/PendingChanges_p.h"
#include "support/PostgresServer.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace kardovia;

namespace {

constexpr int kRecords = 5000;
constexpr int kEdits = 1000;

// A table of kRecords records (a text, a numeric and a date field to check) on `db`.
void fill(const QSqlDatabase& db)
{
    QSqlQuery query(db);
    query.exec(QStringLiteral("DROP TABLE IF EXISTS edits"));
    if (!query.exec(QStringLiteral("CREATE TABLE edits (id INTEGER PRIMARY KEY, name TEXT, amount NUMERIC(14,4), "
                                   "born DATE, note TEXT)")) ||
        !query.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                   "INSERT INTO edits SELECT i, 'Имя ' || i, i * 1.0001, '2024-01-01', NULL FROM n")
                        .arg(kRecords))) {
        qFatal("%s", qPrintable(query.lastError().text()));
    }
}

// One pass: every tenth record's name, amount and date changed in the model (not timed), then
// the changes stored, checked or not.
void storeEdits(benchmark::State& state, const QSqlDatabase& db, bool checked)
{
    fill(db);
    QSqlTableModel table(nullptr, db);
    table.setTable(QStringLiteral("edits"));
    table.setEditStrategy(QSqlTableModel::OnManualSubmit);
    table.setSort(0, Qt::AscendingOrder);
    int pass = 0;
    for (auto _ : state) {
        state.PauseTiming();
        table.select();
        while (table.canFetchMore()) {
            table.fetchMore();
        }
        ++pass;
        for (int edit = 0; edit < kEdits; ++edit) {
            const int row = edit * (kRecords / kEdits);
            table.setData(table.index(row, 1), QStringLiteral("Имя %1 %2").arg(row).arg(pass));
            table.setData(table.index(row, 2), QString::number(pass + row * 0.0001, 'f', 4));
            table.setData(table.index(row, 3), QDate(2024, 1, 1).addDays(pass));
        }
        QList<PendingChange> changes = readPendingChanges(table);
        if (!checked) {
            for (PendingChange& change : changes) {
                change.read = QSqlRecord();
            }
        }
        state.ResumeTiming();
        StoreOutcome outcome;
        if (!storeInOneTransaction(table, changes, outcome)) {
            state.SkipWithError(qPrintable(outcome.error.text()));
            break;
        }
    }
    state.counters["edits/s"] = benchmark::Counter(
        static_cast<double>(kEdits) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// One pass: the large-table model stores the same three fields of every fifth record, each
// record in a statement and a transaction of its own, as the entry dialog stores it.
void storeKeyedEdits(benchmark::State& state, const QSqlDatabase& db, bool checked)
{
    fill(db);
    KeyedTableModel model(nullptr, db);
    if (!model.setTable(QStringLiteral("edits")) || !model.select()) {
        state.SkipWithError(qPrintable(model.lastError().text()));
        return;
    }
    KeyedTableModelPrivate::of(model)->checksStores = checked;
    int pass = 0;
    for (auto _ : state) {
        ++pass;
        for (int edit = 0; edit < kEdits; ++edit) {
            const int row = edit * (kRecords / kEdits);
            if (!model.updateRecord(row, {{1, QStringLiteral("Имя %1 %2").arg(row).arg(pass)},
                                          {2, QString::number(pass + row * 0.0001, 'f', 4)},
                                          {3, QDate(2024, 1, 1).addDays(pass)}})) {
                state.SkipWithError(qPrintable(model.lastError().text()));
                return;
            }
        }
    }
    state.counters["edits/s"] = benchmark::Counter(
        static_cast<double>(kEdits) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

using Pass = void (*)(benchmark::State&, const QSqlDatabase&, bool);

void sqlite(benchmark::State& state, bool checked, Pass pass = storeEdits)
{
    QTemporaryDir dir;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-check"));
        db.setDatabaseName(dir.filePath(QStringLiteral("edits.sqlite")));
        if (!db.open()) {
            state.SkipWithError("cannot open SQLite");
            return;
        }
        pass(state, db, checked);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-check"));
}

void postgres(benchmark::State& state, bool checked, Pass pass = storeEdits)
{
    test::PostgresTestSchema server;
    if (!server.available()) {
        state.SkipWithError(qPrintable(server.unavailable()));
        return;
    }
    pass(state, server.database(), checked);
}

void BM_SqliteEditsByKey(benchmark::State& state)
{
    sqlite(state, false);
}
void BM_SqliteEditsChecked(benchmark::State& state)
{
    sqlite(state, true);
}
void BM_PostgresEditsByKey(benchmark::State& state)
{
    postgres(state, false);
}
void BM_PostgresEditsChecked(benchmark::State& state)
{
    postgres(state, true);
}
void BM_SqliteKeyedEditsByKey(benchmark::State& state)
{
    sqlite(state, false, storeKeyedEdits);
}
void BM_SqliteKeyedEditsChecked(benchmark::State& state)
{
    sqlite(state, true, storeKeyedEdits);
}
void BM_PostgresKeyedEditsByKey(benchmark::State& state)
{
    postgres(state, false, storeKeyedEdits);
}
void BM_PostgresKeyedEditsChecked(benchmark::State& state)
{
    postgres(state, true, storeKeyedEdits);
}
BENCHMARK(BM_SqliteEditsByKey)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SqliteEditsChecked)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PostgresEditsByKey)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PostgresEditsChecked)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SqliteKeyedEditsByKey)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SqliteKeyedEditsChecked)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PostgresKeyedEditsByKey)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PostgresKeyedEditsChecked)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
