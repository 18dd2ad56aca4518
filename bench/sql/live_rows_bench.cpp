// Several desks on a million records in PostgreSQL (the server KARDOVIA_PG names, in a schema of
// the run's own): from the other desk's COMMIT of an insert, or of a delete, of one record a
// quarter of the way through the table to the row count shown by a live navigator standing on
// the record halfway, over the large-table model: its median and 95th percentile.
#include "sql/ChangeTrigger.h"
#include "sql/KeyedTableAdapter.h"
#include "sql/KeyedTableModel_p.h"
#include "support/PostgresServer.h"
#include "ui/ModelNavigator.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace kardovia;

namespace {

constexpr int kRecords = 1000000;

void exec(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    }
}

// The million records with even keys, the trigger installed, and a shown navigator following them
// live, standing on record 500 000; `other()` is the other desk.
class RowsDesk {
  public:
    RowsDesk()
    {
        if (!schema_.available()) {
            return;
        }
        exec(schema_.database(), QStringLiteral("CREATE TABLE records (id INTEGER PRIMARY KEY, name TEXT NOT NULL)"));
        exec(schema_.database(), QStringLiteral("INSERT INTO records SELECT 2 * i, 'Запись ' || i "
                                                "FROM generate_series(1, %1) AS i")
                                     .arg(kRecords));
        exec(schema_.database(), QStringLiteral("VACUUM ANALYZE records"));
        QSqlError error;
        if (!installChangeTrigger(schema_.database(), QStringLiteral("records"), &error)) {
            qFatal("cannot install the trigger: %s", qPrintable(error.text()));
        }
        other_ = schema_.openConnection(QStringLiteral("other"));
        model_ = std::make_unique<KeyedTableModel>(nullptr, schema_.database());
        model_->setTable(QStringLiteral("records"));
        model_->select();
        // A navigator open for a while: the places of every 128th row are taken.
        KeyedTableModelPrivate::of(*model_)->finishPositionMap();
        adapter_ = std::make_unique<KeyedTableAdapter>(model_.get());
        navigator_ = std::make_unique<ModelNavigator>();
        navigator_->setAdapter(adapter_.get());
        navigator_->show();
        if (!navigator_->setLiveChanges(true)) {
            qFatal("live changes are off");
        }
        navigator_->setCurrentRow(kRecords / 2 - 1);
        (void)model_->index(navigator_->currentRow(), 1).data();
        QCoreApplication::processEvents();
    }

    [[nodiscard]] QString unavailable() const { return schema_.unavailable(); }
    [[nodiscard]] QSqlDatabase other() const { return other_; }
    [[nodiscard]] KeyedTableModel& model() const { return *model_; }
    [[nodiscard]] int currentKey() const { return model_->keyOf(navigator_->currentRow()).toInt(); }

  private:
    test::PostgresTestSchema schema_;
    QSqlDatabase other_;
    std::unique_ptr<KeyedTableModel> model_;
    std::unique_ptr<KeyedTableAdapter> adapter_;
    std::unique_ptr<ModelNavigator> navigator_;
};

std::unique_ptr<RowsDesk> made;

RowsDesk& desk()
{
    if (!made) {
        made = std::make_unique<RowsDesk>();
        qAddPostRoutine([] { made.reset(); });
    }
    return *made;
}

double percentile95(const std::vector<double>& values)
{
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0.0 : sorted[static_cast<std::size_t>(0.95 * static_cast<double>(sorted.size() - 1))];
}

// The other desk inserts an odd key a quarter of the way through (state.range(0) 1), or deletes
// one it inserted (0); the time runs until the navigator's model counts the rows it should,
// the navigator still on its record.
void BM_RowElsewhereToCounted(benchmark::State& state)
{
    RowsDesk& rows = desk();
    if (!rows.unavailable().isEmpty()) {
        state.SkipWithError(qPrintable(rows.unavailable()));
        return;
    }
    const bool insert = state.range(0) == 1;
    static int round = 0;
    QSqlQuery change(rows.other());
    change.prepare(insert ? QStringLiteral("INSERT INTO records VALUES (?, 'Их')")
                          : QStringLiteral("DELETE FROM records WHERE id = ?"));
    const int key = kRecords / 2 + 1 + 2 * (insert ? round++ : --round);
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
        const QDeadlineTimer deadline(10000);
        while (rows.model().rowCount() != expected && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        if (rows.model().rowCount() != expected || rows.currentKey() != stoodOn) {
            state.SkipWithError("the change was not shown within 10 s");
            return;
        }
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
}
// 100 inserts, each a repetition of its own, then 100 deletes of the records inserted.
BENCHMARK(BM_RowElsewhereToCounted)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(100)
    ->ComputeStatistics("p95", percentile95)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_RowElsewhereToCounted)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(100)
    ->ComputeStatistics("p95", percentile95)
    ->ReportAggregatesOnly(true);

} // namespace
