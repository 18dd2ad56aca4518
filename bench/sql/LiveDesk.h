// Several desks on a million records in PostgreSQL (the server KARDOVIA_PG names, in a schema of
// the run's own): the records with the change trigger installed, a shown navigator following
// them live over the large-table model and standing on record 500 000, and the other desk's
// connection; and the timing of a change from the other desk's COMMIT to what the navigator's
// model shows.
#pragma once

#include "sql/ChangeTrigger.h"
#include "sql/KeyedTableAdapter.h"
#include "sql/KeyedTableModel_p.h"
#include "support/PostgresServer.h"
#include "ui/ModelNavigator.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace kardovia::bench {

constexpr int kLiveRecords = 1000000;

inline void exec(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    }
}

// How the desk is made: the key of record i, and whether the navigator has been open for a while
// (the places of every 128th row taken, the record it stands on read).
struct LiveDeskShape {
    QString keyOfI;
    bool settled = false;
};

class LiveDesk {
  public:
    explicit LiveDesk(const LiveDeskShape& shape)
    {
        if (!schema_.available()) {
            return;
        }
        exec(schema_.database(), QStringLiteral("CREATE TABLE records (id INTEGER PRIMARY KEY, name TEXT NOT NULL)"));
        exec(schema_.database(), QStringLiteral("INSERT INTO records SELECT %1, 'Запись ' || i "
                                                "FROM generate_series(1, %2) AS i")
                                     .arg(shape.keyOfI)
                                     .arg(kLiveRecords));
        exec(schema_.database(), QStringLiteral("VACUUM ANALYZE records"));
        QSqlError error;
        if (!installChangeTrigger(schema_.database(), QStringLiteral("records"), &error)) {
            qFatal("cannot install the trigger: %s", qPrintable(error.text()));
        }
        other_ = schema_.openConnection(QStringLiteral("other"));
        model_ = std::make_unique<KeyedTableModel>(nullptr, schema_.database());
        model_->setTable(QStringLiteral("records"));
        model_->select();
        if (shape.settled) {
            KeyedTableModelPrivate::of(*model_)->finishPositionMap();
        }
        adapter_ = std::make_unique<KeyedTableAdapter>(model_.get());
        navigator_ = std::make_unique<ModelNavigator>();
        navigator_->setAdapter(adapter_.get());
        navigator_->show();
        if (!navigator_->setLiveChanges(true)) {
            qFatal("live changes are off");
        }
        navigator_->setCurrentRow(kLiveRecords / 2 - 1);
        if (shape.settled) {
            (void)model_->index(navigator_->currentRow(), 1).data();
        }
        QCoreApplication::processEvents();
    }

    [[nodiscard]] QString unavailable() const { return schema_.unavailable(); }
    [[nodiscard]] QSqlDatabase mine() const { return schema_.database(); }
    [[nodiscard]] QSqlDatabase other() const { return other_; }
    [[nodiscard]] KeyedTableModel& model() const { return *model_; }
    [[nodiscard]] QString shown() const { return model_->index(navigator_->currentRow(), 1).data().toString(); }
    [[nodiscard]] int currentKey() const { return model_->keyOf(navigator_->currentRow()).toInt(); }

  private:
    test::PostgresTestSchema schema_;
    QSqlDatabase other_;
    std::unique_ptr<KeyedTableModel> model_;
    std::unique_ptr<KeyedTableAdapter> adapter_;
    std::unique_ptr<ModelNavigator> navigator_;
};

// Defined by each program that includes this header.
LiveDeskShape liveDeskShape();

// The desk, made on first use; gone, with its widget and schema, while the application still
// stands.
inline LiveDesk& liveDesk()
{
    static std::unique_ptr<LiveDesk> made;
    if (!made) {
        made = std::make_unique<LiveDesk>(liveDeskShape());
        qAddPostRoutine([] { made.reset(); });
    }
    return *made;
}

// Events handled until `shown()` holds or `ms` milliseconds pass; whether it holds then.
template <typename Shown> bool handleEventsUntil(const Shown& shown, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!shown() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return shown();
}

inline double percentile95(const std::vector<double>& values)
{
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0.0 : sorted[static_cast<std::size_t>(0.95 * static_cast<double>(sorted.size() - 1))];
}

// A latency measured `repetitions` times, one change each, by the benchmark's own clock: its
// median and 95th percentile.
template <int repetitions> void latencies(benchmark::internal::Benchmark* registered)
{
    registered->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(repetitions)
        ->ComputeStatistics("p95", percentile95)
        ->ReportAggregatesOnly(true);
}

} // namespace kardovia::bench
