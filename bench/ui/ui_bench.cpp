// Exporting a full table into a QTableWidget through the grid adapter against filling the
// widget directly, opening the entry dialog on a wide table, and building the navigation bar
// of a legacy control and of a model navigator.
#include "control/Kardo.h"
#include "control/Navigator_p.h"
#include "ground/Text.h"
#include "store/RecordTable_p.h"
#include "ui/EntryDialog_p.h"
#include "ui/KardoWidget.h"
#include "ui/ModelNavigator.h"
#include "ui/QtSite_p.h"
#include "ui/TableWidgetGridTarget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace kardovia;

constexpr int kFields = 10;
constexpr int kRecords = 32766; // the most the export serves

// The shared table filled with kFields x kRecords cells "Поле f, запись r".
void fillSharedTable()
{
    RecordTable& table = sharedTable();
    if (table.records() == kRecords && table.fields() == kFields) {
        return;
    }
    table.allocate(kFields, kRecords);
    table.setCounts(kFields, kRecords);
    for (int r = 1; r <= kRecords; ++r) {
        for (int f = 1; f <= kFields; ++f) {
            table.write(f, r, u"Поле " + decimal(f) + u", запись " + decimal(r));
        }
    }
}

// Each pass writes into a fresh widget, as a host's first export does. A fill that fails
// ends the benchmark with the error's text.
template <class Fill> void runFill(benchmark::State& state, Fill&& fill)
{
    fillSharedTable();
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = std::make_unique<QTableWidget>();
        state.ResumeTiming();
        try {
            fill(*grid);
        } catch (const Error& error) {
            state.SkipWithError(error.what());
            break;
        }
        state.PauseTiming();
        benchmark::DoNotOptimize(grid->item(kRecords, kFields));
        grid.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRecords * kFields);
}

// The reference: the same cells and marker put straight into the widget with setItem.
void BM_FillTableWidgetDirectly(benchmark::State& state)
{
    runFill(state, [](QTableWidget& grid) {
        const RecordTable& table = sharedTable();
        grid.setColumnCount(kFields + 1);
        grid.setRowCount(kRecords + 1);
        for (int r = 0; r <= kRecords; ++r) {
            grid.setItem(r, 0, new QTableWidgetItem(QString()));
        }
        for (int f = 1; f <= kFields; ++f) {
            for (int r = 1; r <= kRecords; ++r) {
                grid.setItem(r, f, new QTableWidgetItem(toQString(table.read(f, r))));
            }
        }
        grid.item(1, 0)->setText(QStringLiteral("»"));
    });
}
BENCHMARK(BM_FillTableWidgetDirectly)->Unit(benchmark::kMillisecond)->Iterations(5);

// The export itself through the adapter, from a control on a form.
void BM_ExportThroughAdapter(benchmark::State& state)
{
    KardoWidget control;
    runFill(state, [&](QTableWidget& grid) {
        TableWidgetGridTarget target(grid);
        control.OperationWithFlexGrid(&target);
    });
}
BENCHMARK(BM_ExportThroughAdapter)->Unit(benchmark::kMillisecond)->Iterations(5);

// The adapter alone, given the export's writes in the export's order (three writes per cell,
// column by column), without the control's cursor walk.
void BM_AdapterWithExportWrites(benchmark::State& state)
{
    runFill(state, [](QTableWidget& grid) {
        const RecordTable& table = sharedTable();
        TableWidgetGridTarget target(grid);
        target.setCols(kFields + 1);
        target.setRows(kRecords + 1);
        for (int r = 0; r <= kRecords; ++r) {
            target.setCol(0);
            target.setRow(Integer(r));
            target.setText(u"");
        }
        for (int f = 1; f <= kFields; ++f) {
            for (int r = 1; r <= kRecords; ++r) {
                target.setCol(Integer(f));
                target.setRow(Integer(r));
                target.setText(std::u16string(table.read(f, r)));
            }
        }
        target.setRow(1);
        target.setCol(0);
        target.setText(u"»");
    });
}
BENCHMARK(BM_AdapterWithExportWrites)->Unit(benchmark::kMillisecond)->Iterations(5);

// The export's other cost: its cursor walk over the same table, one CurrentPosition put per
// cell with the container notification, on a control that sits on a form.
void BM_CursorWalkOfExport(benchmark::State& state)
{
    fillSharedTable();
    KardoWidget control;
    for (auto _ : state) {
        for (int f = 1; f <= kFields; ++f) {
            for (int r = 1; r <= kRecords; ++r) {
                benchmark::DoNotOptimize(control.Fields(Integer(f)));
                control.setCurrentPosition(Integer(control.CurrentPosition() + 1));
            }
            control.setCurrentPosition(1);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRecords * kFields);
}
BENCHMARK(BM_CursorWalkOfExport)->Unit(benchmark::kMillisecond)->Iterations(5);

// Opens the add dialog on a table of as many fields as the argument says, does `inside` to the
// open window and paints it; closing it again with Отмена is not timed.
template <class Inside> void runDialog(benchmark::State& state, Inside inside)
{
    KardoWidget control;
    control.NewDB(Integer(state.range(0)));
    for (auto _ : state) {
        QTimer::singleShot(0, [&state, &inside] {
            if (QWidget* window = QApplication::activeModalWidget()) {
                inside(*window);
                window->repaint();
                state.PauseTiming();
                window->close();
            }
        });
        openForAdd(control.control().navigator());
        state.ResumeTiming();
    }
    sharedTable() = RecordTable{};
}

// Opening the dialog until it has been painted. The widest tables make far more rows than the
// screen shows: the window takes the screen's height and its rows scroll.
void BM_OpenDialog(benchmark::State& state)
{
    runDialog(state, [](QWidget&) {});
}
BENCHMARK(BM_OpenDialog)->ArgName("fields")->Arg(1)->Arg(100)->Arg(1000)->Arg(32767)->Unit(benchmark::kMillisecond);

// Opening it on 32767 fields and tabbing back from ОК round to the last field, which makes
// every row before it, until painted there.
void BM_ReachLastFieldOfDialog(benchmark::State& state)
{
    runDialog(state, [](QWidget& window) {
        QKeyEvent backtab(QEvent::KeyPress, Qt::Key_Backtab, Qt::NoModifier);
        QApplication::sendEvent(window.focusWidget(), &backtab);
    });
}
BENCHMARK(BM_ReachLastFieldOfDialog)->ArgName("fields")->Arg(32767)->Unit(benchmark::kMillisecond)->Iterations(3);

// Building a bar as a form opens: the widget made, shown on a window and painted once; taking
// it down again is not timed. The first pass of a process pays for what is shared.
template <class Make> void runBar(benchmark::State& state, Make make)
{
    for (auto _ : state) {
        auto window = std::make_unique<QWidget>();
        make(*window);
        window->show();
        window->repaint();
        state.PauseTiming();
        window.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

// The floor a bar stands against: the same ten plain Qt elements at the same places, with the
// same captions and tooltips, and nothing measured or looked up.
void BM_OpenHandMadeBar(benchmark::State& state)
{
    static const char16_t* const captions[] = {u"<<", u"<", u">", u">>", u"=>", u"+", u"\u2022", u"\u2014"};
    static const int lefts[] = {4, 28, 64, 88, 232, 304, 332, 360};
    runBar(state, [](QWidget& window) {
        auto* bar = new QWidget(&window);
        for (int b = 0; b < 8; ++b) {
            auto* button = new QPushButton(QString::fromUtf16(captions[b]), bar);
            button->setToolTip(QStringLiteral("Подсказка"));
            button->setGeometry(lefts[b], 0, 25, 25);
        }
        auto* label = new QLabel(QStringLiteral("Запись № 1 из 3"), bar);
        label->setGeometry(120, 0, 101, 25);
        auto* box = new QLineEdit(QStringLiteral("1"), bar);
        box->setGeometry(260, 0, 33, 23);
        bar->resize(390, 27);
    });
}
BENCHMARK(BM_OpenHandMadeBar)->Unit(benchmark::kMicrosecond);

// The legacy control on a form, over the thread's table.
void BM_OpenKardoWidget(benchmark::State& state)
{
    runBar(state, [](QWidget& window) { new KardoWidget(&window); });
}
BENCHMARK(BM_OpenKardoWidget)->Unit(benchmark::kMicrosecond);

// The model navigator on a form over a small model of three rows.
void BM_OpenModelNavigator(benchmark::State& state)
{
    QStandardItemModel model(3, 2);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 2; ++c) {
            model.setItem(r, c, new QStandardItem(QStringLiteral("%1-%2").arg(r).arg(c)));
        }
    }
    runBar(state, [&](QWidget& window) { (new ModelNavigator(&window))->setModel(&model); });
}
BENCHMARK(BM_OpenModelNavigator)->Unit(benchmark::kMicrosecond);

} // namespace
