// Finding a text half a million records away in a million records of ten text fields, in SQLite
// and in PostgreSQL (the server KARDOVIA_PG names, as in the tests): the navigator's findNext()
// over the large-table model, from the first record to the match, shown; against the same find
// query run by hand on the connection, which gives back the match and nothing else. The find
// looks in every field, and the model starts each time with no window read, as after a select().
// Then a filter by the current record's value of a field that a tenth of the records share,
// applied through the navigator until the first record shows with the count of those it keeps,
// against the count and the first record's query written by hand.
#include "BenchRecords.h"
#include "sql/KeyedTableAdapter.h"
#include "sql/KeyedTableModel.h"
#include "ui/ModelNavigator.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

namespace {

using namespace kardovia;

constexpr int kRecords = 1'000'000;
constexpr int kFields = 10;
constexpr int kMatch = 500'001; // the id of the one record that holds the text
const QString kConnection = QStringLiteral("find-bench");
const QString kText = QStringLiteral("искомое");

} // namespace

// Records (id, f1 .. f10, grp) with ids 1 .. kRecords, grp the id's last digit, and the text in
// one record's fifth field.
kardovia::bench::RecordsShape kardovia::bench::benchRecordsShape()
{
    return {kConnection,
            kRecords,
            kFields,
            {{QStringLiteral("grp INTEGER"), QStringLiteral("i % 10"), QStringLiteral("i % 10")}},
            {QStringLiteral("UPDATE records SET f5 = 'Искомое слово' WHERE id = %1").arg(kMatch)}};
}

namespace {

using bench::Backend;
using bench::recordsReady;

// A navigator over the large-table model on the records of `backend`, selected; none, and the
// benchmark skipped, without them.
class NavigatedRecords {
  public:
    NavigatedRecords(benchmark::State& state, Backend backend)
    {
        QSqlDatabase db;
        if (!recordsReady(state, backend, &db)) {
            return;
        }
        model.emplace(nullptr, db);
        if (!model->setTable(QStringLiteral("records")) || !model->select()) {
            state.SkipWithError("cannot read the records");
            return;
        }
        adapter.emplace(&*model);
        navigator.emplace();
        navigator->setAdapter(&*adapter);
    }
    [[nodiscard]] bool ready() const { return navigator.has_value(); }

    std::optional<KeyedTableModel> model;
    std::optional<KeyedTableAdapter> adapter;
    std::optional<ModelNavigator> navigator;
};

// The navigator on the first record, findNext() to the match, half a million records on.
template <Backend backend> void BM_NavigatorFindNext(benchmark::State& state)
{
    NavigatedRecords records(state, backend);
    if (!records.ready()) {
        return;
    }
    KeyedTableModel& model = *records.model;
    ModelNavigator& navigator = *records.navigator;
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
    if (!recordsReady(state, backend, &db)) {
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
    NavigatedRecords records(state, backend);
    if (!records.ready()) {
        return;
    }
    KeyedTableModel& model = *records.model;
    ModelNavigator& navigator = *records.navigator;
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
    if (!recordsReady(state, backend, &db)) {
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
