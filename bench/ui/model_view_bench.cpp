// The table shown whole, painted once offscreen: a QTableView over the live model against the
// export into a QTableWidget; and appending records with a view on the model against none.
#include "ground/Text.h"
#include "store/RecordTable_p.h"
#include "ui/KardoWidget.h"
#include "ui/RecordTableModel.h"
#include "ui/TableWidgetGridTarget.h"

#include <QApplication>
#include <QTableView>
#include <QTableWidget>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <vector>

namespace {

using namespace kardovia;

constexpr int kRecords = 32766; // the most the export serves
constexpr int kAppended = 1000;

// The shared table of fields x records cells "Поле f, запись r", made without announcing.
void fillSharedTable(int fields, int records)
{
    RecordTable& table = sharedTable();
    if (table.records() == records && table.fields() == fields) {
        return;
    }
    table.allocate(fields, records);
    table.setCounts(static_cast<Integer>(fields), static_cast<Integer>(records));
    for (int r = 1; r <= records; ++r) {
        for (int f = 1; f <= fields; ++f) {
            table.write(f, r, u"Поле " + decimal(f) + u", запись " + decimal(r));
        }
    }
}

double heapInUseMB()
{
    return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

// Each pass makes the widget, fills it as the way under test does, shows it at a common size
// and paints it once; the heap it holds then is the memory the way adds.
template <class Make> void runShow(benchmark::State& state, Make&& make)
{
    const int fields = static_cast<int>(state.range(0));
    fillSharedTable(fields, kRecords);
    double added = 0;
    for (auto _ : state) {
        const double before = heapInUseMB();
        std::unique_ptr<QWidget> shown = make();
        shown->resize(1280, 800);
        shown->show();
        benchmark::DoNotOptimize(shown->grab());
        state.PauseTiming();
        added = std::max(added, heapInUseMB() - before);
        shown.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["heap_added_MB"] = added;
}

void BM_ShowModelInTableView(benchmark::State& state)
{
    runShow(state, [] {
        auto view = std::make_unique<QTableView>();
        view->setModel(new RecordTableModel(view.get()));
        return view;
    });
}
BENCHMARK(BM_ShowModelInTableView)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ShowExportInTableWidget(benchmark::State& state)
{
    KardoWidget control;
    runShow(state, [&] {
        auto grid = std::make_unique<QTableWidget>();
        TableWidgetGridTarget target(*grid);
        control.OperationWithFlexGrid(&target);
        return grid;
    });
}
BENCHMARK(BM_ShowExportInTableWidget)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(5);

// 1000 records added one by one through AddEntries to a table of 31766, so that it ends at
// 32766 (the most the export serves). view: 0 none, 1 a view on the model shown and painted
// before, 2 the same and the view brought up to date and painted once after the appends.
void BM_AppendRecords(benchmark::State& state)
{
    const bool withView = state.range(0) >= 1;
    const bool paintAfter = state.range(0) == 2;
    constexpr int kFields = 10;
    std::vector<Variant> record;
    for (int f = 1; f <= kFields; ++f) {
        record.emplace_back(u"Новое поле " + decimal(f));
    }
    for (auto _ : state) {
        state.PauseTiming();
        KardoWidget control;
        control.NewDB(kFields);
        fillSharedTable(kFields, kRecords - kAppended);
        std::unique_ptr<QTableView> view;
        if (withView) {
            view = std::make_unique<QTableView>();
            view->setModel(new RecordTableModel(view.get()));
            view->resize(1280, 800);
            view->show();
            benchmark::DoNotOptimize(view->grab());
        }
        state.ResumeTiming();
        for (int i = 0; i < kAppended; ++i) {
            control.AddEntries(record);
        }
        if (paintAfter) {
            QApplication::processEvents();
            benchmark::DoNotOptimize(view->grab());
        }
        state.PauseTiming();
        view.reset();
        sharedTable() = RecordTable{};
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kAppended);
}
// With a view first: the first benchmark of a program also pays for warming the heap.
BENCHMARK(BM_AppendRecords)->ArgName("view")->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
