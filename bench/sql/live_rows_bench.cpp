// Several desks on a million records in PostgreSQL (the server KARDOVIA_PG names, in a schema of
// the run's own): from the other desk's COMMIT of an insert, or of a delete, of one record a
// quarter of the way through the table to the row count shown by a live navigator standing on
// the record halfway, over the large-table model: its median and 95th percentile.
#include "LiveDesk.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

using namespace kardovia;
using bench::kLiveRecords;
using bench::LiveDesk;

// The records with even keys, the navigator open for a while.
bench::LiveDeskShape bench::liveDeskShape()
{
    return {QStringLiteral("2 * i"), true};
}

namespace {

// The other desk inserts an odd key a quarter of the way through (state.range(0) 1), or deletes
// one it inserted (0); the time runs until the navigator's model counts the rows it should,
// the navigator still on its record.
void BM_RowElsewhereToCounted(benchmark::State& state)
{
    LiveDesk& rows = bench::liveDesk();
    if (!rows.unavailable().isEmpty()) {
        state.SkipWithError(qPrintable(rows.unavailable()));
        return;
    }
    const bool insert = state.range(0) == 1;
    static int round = 0;
    QSqlQuery change(rows.other());
    change.prepare(insert ? QStringLiteral("INSERT INTO records VALUES (?, 'Их')")
                          : QStringLiteral("DELETE FROM records WHERE id = ?"));
    const int key = kLiveRecords / 2 + 1 + 2 * (insert ? round++ : --round);
    const int stoodOn = rows.currentKey();
    const int expected = rows.model().rowCount() + (insert ? 1 : -1);
    for (auto _ : state) {
        change.addBindValue(key);
        if (!change.exec()) {
            state.SkipWithError(qPrintable(change.lastError().text()));
            return;
        }
        QElapsedTimer clock;
        clock.start();
        if (!bench::handleEventsUntil([&] { return rows.model().rowCount() == expected; }, 10000) ||
            rows.currentKey() != stoodOn) {
            state.SkipWithError("the change was not shown within 10 s");
            return;
        }
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
}
// 100 inserts, each a repetition of its own, then 100 deletes of the records inserted.
BENCHMARK(BM_RowElsewhereToCounted)->Arg(1)->Apply(bench::latencies<100>);
BENCHMARK(BM_RowElsewhereToCounted)->Arg(0)->Apply(bench::latencies<100>);

} // namespace
