// Several desks on a million records in PostgreSQL (the server KARDOVIA_PG names, in a schema of
// the run's own): from the other desk's COMMIT of an update to the changed value shown by a live
// navigator over the large-table model, its median and 95th percentile; and what an idle live
// navigator sends in 10 s, on PostgreSQL (its session's last statement, as the server tells it)
// and on SQLite (SQLite's own trace of the connection's statements).
#include "LiveDesk.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace kardovia;
using bench::exec;
using bench::LiveDesk;

// The records keyed 1 .. 1 000 000.
bench::LiveDeskShape bench::liveDeskShape()
{
    return {QStringLiteral("i"), false};
}

namespace {

constexpr int kIdleSeconds = 10;

// The other desk commits an update of the navigator's record (autocommit: the statement's return
// is its COMMIT's); the time runs until the navigator's model shows the new value.
void BM_CommitToShown(benchmark::State& state)
{
    LiveDesk& live = bench::liveDesk();
    if (!live.unavailable().isEmpty()) {
        state.SkipWithError(qPrintable(live.unavailable()));
        return;
    }
    QSqlQuery update(live.other());
    update.prepare(QStringLiteral("UPDATE records SET name = ? WHERE id = ?"));
    static int round = 0;
    for (auto _ : state) {
        const QString value = QStringLiteral("Изменено %1").arg(++round);
        update.addBindValue(value);
        update.addBindValue(live.currentKey());
        if (!update.exec()) {
            state.SkipWithError(qPrintable(update.lastError().text()));
            return;
        }
        QElapsedTimer clock;
        clock.start();
        if (!bench::handleEventsUntil([&] { return live.shown() == value; }, 5000)) {
            state.SkipWithError("the change was not shown within 5 s");
            return;
        }
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_CommitToShown)->Apply(bench::latencies<200>);

// The session of an idle live navigator over PostgreSQL for 10 s: `statements` is 0 when the
// server tells the same last statement and the same time it began after as before, 1 otherwise
// (at least one was sent).
void BM_IdlePostgres(benchmark::State& state)
{
    LiveDesk& live = bench::liveDesk();
    if (!live.unavailable().isEmpty()) {
        state.SkipWithError(qPrintable(live.unavailable()));
        return;
    }
    QSqlQuery pid(live.mine());
    if (!pid.exec(QStringLiteral("SELECT pg_backend_pid()")) || !pid.next()) {
        state.SkipWithError("no backend pid");
        return;
    }
    const int backend = pid.value(0).toInt();
    pid.finish();
    const auto lastStatement = [&] {
        QSqlQuery activity(live.other());
        activity.prepare(QStringLiteral("SELECT query_start::text || state_change::text || query "
                                        "FROM pg_stat_activity WHERE pid = ?"));
        activity.addBindValue(backend);
        return activity.exec() && activity.next() ? activity.value(0).toString() : QString();
    };
    double sent = 0;
    for (auto _ : state) {
        const QString before = lastStatement();
        const QDeadlineTimer idle(kIdleSeconds * 1000);
        while (!idle.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        }
        sent = lastStatement() == before ? 0 : 1;
    }
    state.counters["statements"] = sent;
}
BENCHMARK(BM_IdlePostgres)->Unit(benchmark::kSecond)->Iterations(1);

// The same on SQLite, counted by SQLite's trace: the data version asked every half second while
// shown.
void BM_IdleSqlite(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString name = QStringLiteral("bench-live-sqlite");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dir.filePath(QStringLiteral("records.sqlite")));
        db.open();
        exec(db, QStringLiteral("CREATE TABLE records (id INTEGER PRIMARY KEY, name TEXT NOT NULL)"));
        exec(db, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                                "INSERT INTO records SELECT i, 'Запись ' || i FROM n"));
        KeyedTableModel model(nullptr, db);
        model.setTable(QStringLiteral("records"));
        model.select();
        KeyedTableAdapter adapter(&model);
        ModelNavigator navigator;
        navigator.setAdapter(&adapter);
        navigator.show();
        navigator.setLiveChanges(true);
        QCoreApplication::processEvents();
        const QVariant handle = db.driver()->handle();
        sqlite3* sqlite = *static_cast<sqlite3* const*>(handle.constData());
        int statements = 0;
        sqlite3_trace_v2(
            sqlite, SQLITE_TRACE_STMT,
            [](unsigned, void* count, void*, void*) {
                ++*static_cast<int*>(count);
                return 0;
            },
            &statements);
        for (auto _ : state) {
            const QDeadlineTimer idle(kIdleSeconds * 1000);
            while (!idle.hasExpired()) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
            }
        }
        sqlite3_trace_v2(sqlite, 0, nullptr, nullptr);
        state.counters["statements"] = statements;
    }
    QSqlDatabase::removeDatabase(name);
}
BENCHMARK(BM_IdleSqlite)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
