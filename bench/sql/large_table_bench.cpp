// A million records of ten text fields in SQLite and in PostgreSQL (the server KARDOVIA_PG
// names, as in the tests), each navigated two ways side by side: the
// large-table model under a ModelNavigator with a QDataWidgetMapper following it, and
// QSqlTableModel under a hand-written QDataWidgetMapper loop that fetches as far as it must.
// Each way opens to the first record shown (the large-table model counting its rows first, or
// in the background), goes to the last, steps 1000 times to the next and jumps to record
// 500 000; heap_added_MB is the heap the way holds when it has done so. Beside them, a table of
// documents one of which is 20 million characters long, in a table view over the large-table
// model: opened to its first paint, and painted again. The floor of a jump beside them: a
// hand-written prepared seek by key filling the same form, 1000 times for the 1000 random rows
// the navigator jumps to (a fixed seed), and once for record 500 000: pass after pass, and right
// after a navigator was opened on the same records, as the navigator's own first jump comes
// right after its opening. Both forms show the first record before their timed fill.
#include "BenchRecords.h"
#include "sql/KeyedTableAdapter.h"
#include "sql/KeyedTableModel.h"
#include "sql/KeyedTableModel_p.h"
#include "support/PostgresServer.h"
#include "ui/ModelNavigator.h"

#include <QCoreApplication>
#include <QDataWidgetMapper>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <array>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace kardovia;

constexpr int kRecords = 1'000'000;
constexpr int kFields = 10;
constexpr int kSteps = 1000;
constexpr int kJump = 500'000;
const QString kConnection = QStringLiteral("large-table-bench");

// The text of field f (1-based) of the record with id i, as the database holds it.
QString cellText(int field, int id)
{
    return QStringLiteral("f%1-%2").arg(field).arg(id, 7, 10, QLatin1Char('0'));
}

} // namespace

// Records (id, f1 .. f10) with ids 1 .. kRecords.
kardovia::bench::RecordsShape kardovia::bench::benchRecordsShape()
{
    return {kConnection, kRecords, kFields, {}, {}};
}

namespace {

using bench::Backend;
using bench::recordsDb;
using bench::recordsReady;

double heapInUseMB()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// The record form both ways fill: a line edit per field under a mapper.
class Form {
  public:
    explicit Form(QAbstractItemModel* model)
    {
        // Without a model, the fields are filled by hand.
        auto* layout = new QVBoxLayout(&widget);
        if (model != nullptr) {
            mapper.setModel(model);
        }
        for (int f = 0; f < kFields; ++f) {
            fields[f] = new QLineEdit(&widget);
            layout->addWidget(fields[f]);
            if (model != nullptr) {
                mapper.addMapping(fields[f], f + 1);
            }
        }
    }

    // Whether the form shows the record with `id`.
    [[nodiscard]] bool shows(int id) const
    {
        return fields[0]->text() == cellText(1, id) && fields[kFields - 1]->text() == cellText(kFields, id);
    }

    QWidget widget;
    QDataWidgetMapper mapper;
    std::array<QLineEdit*, kFields> fields{};
};

// The rows of 1000 random jumps, the same in every run.
const std::vector<int>& randomRows()
{
    static const std::vector<int> rows = [] {
        std::mt19937 random(20270104);
        std::uniform_int_distribution<int> row(0, kRecords - 1);
        std::vector<int> drawn(kSteps);
        for (int& r : drawn) {
            r = row(random);
        }
        return drawn;
    }();
    return rows;
}

// The large-table model, its adapter and a navigator over it; the form follows the navigator.
// Counting in the background, the first record shows before the rows are counted.
enum class Count { First, InBackground };
template <Backend records, Count counting = Count::First> class LargeTableWay {
  public:
    LargeTableWay() : model(nullptr, recordsDb(records)), adapter(&model), form(&model)
    {
        QObject::connect(&navigator, &ModelNavigator::currentRowChanged, &form.mapper,
                         &QDataWidgetMapper::setCurrentIndex);
        model.setCountInBackground(counting == Count::InBackground);
        if (!model.setTable(QStringLiteral("records")) || !model.select()) {
            qFatal("cannot open records: %s", qPrintable(model.lastError().text()));
        }
        navigator.setAdapter(&adapter);
        form.mapper.setCurrentIndex(navigator.currentRow());
    }

    static constexpr Backend backend = records;
    static constexpr bool fetchesByHand = false;

    void toLast() { navigator.toLast(); }
    void toNext() { navigator.toNext(); }
    void jump(int row) { navigator.setCurrentRow(row); }
    // Waits for the places of every k-th row, taken in the background since select(); the KiB
    // they hold.
    double mapPlaces()
    {
        KeyedTableModelPrivate* inside = KeyedTableModelPrivate::of(model);
        inside->finishPositionMap();
        if (!inside->positions.complete()) {
            qFatal("the places of the rows were not taken");
        }
        return static_cast<double>(inside->positions.bytes()) / 1024.0;
    }

    KeyedTableModel model;
    KeyedTableAdapter adapter;
    ModelNavigator navigator;
    Form form;
};

// QSqlTableModel as a hand-written form uses it: the mapper moves, and the loop fetches first
// as far as the move needs, since the mapper never fetches.
template <Backend records> class TableModelWay {
  public:
    static constexpr Backend backend = records;
    static constexpr bool fetchesByHand = true;

    TableModelWay() : model(nullptr, recordsDb(records)), form(&model)
    {
        model.setTable(QStringLiteral("records"));
        if (!model.select()) {
            qFatal("cannot select records: %s", qPrintable(model.lastError().text()));
        }
        form.mapper.toFirst();
    }

    void fetchPast(int row)
    {
        while (model.rowCount() <= row && model.canFetchMore()) {
            model.fetchMore();
        }
    }
    void toLast()
    {
        while (model.canFetchMore()) {
            model.fetchMore();
        }
        form.mapper.toLast();
    }
    void toNext()
    {
        fetchPast(form.mapper.currentIndex() + 1);
        form.mapper.toNext();
    }
    void jump(int row)
    {
        fetchPast(row);
        form.mapper.setCurrentIndex(row);
    }

    QSqlTableModel model;
    Form form;
};

template <class Way> void checkShows(benchmark::State& state, const Way& way, int id)
{
    if (!way.form.shows(id)) {
        state.SkipWithError(qPrintable(QStringLiteral("the form does not show record %1").arg(id)));
    }
}

// The floor: a prepared query that seeks the record by its key and fills the form's fields.
template <Backend records> class KeySeekWay {
  public:
    static constexpr Backend backend = records;
    static constexpr bool fetchesByHand = false;

    KeySeekWay() : query(recordsDb(records)), form(nullptr)
    {
        QStringList fields;
        for (int f = 1; f <= kFields; ++f) {
            fields << QStringLiteral("f%1").arg(f);
        }
        query.setForwardOnly(true);
        if (!query.prepare(QStringLiteral("SELECT id, %1 FROM records WHERE id >= ? ORDER BY id LIMIT 1")
                               .arg(fields.join(QStringLiteral(", "))))) {
            qFatal("cannot prepare the seek: %s", qPrintable(query.lastError().text()));
        }
        // The form shows the first record once opened, as the navigator's does: no timed fill
        // is the line edits' first.
        jump(0);
    }

    static double mapPlaces() { return 0; }
    void jump(int row)
    {
        query.bindValue(0, row + 1);
        if (!query.exec() || !query.next()) {
            qFatal("cannot seek: %s", qPrintable(query.lastError().text()));
        }
        for (int f = 0; f < kFields; ++f) {
            form.fields[f]->setText(query.value(f + 1).toString());
        }
        query.finish();
    }

    QSqlQuery query;
    Form form;
};

// Each pass makes the way (untimed unless `timeOpening`), runs `move` timed, checks the form
// shows `expected` and notes the heap the way holds.
template <class Way, class Prepare, class Move>
void runMove(benchmark::State& state, int expected, Prepare&& prepare, Move&& move)
{
    if (!recordsReady(state, Way::backend)) {
        return;
    }
    double added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double before = heapInUseMB();
        auto way = std::make_unique<Way>();
        prepare(*way);
        state.ResumeTiming();
        move(*way);
        state.PauseTiming();
        checkShows(state, *way, expected);
        added = std::max(added, heapInUseMB() - before);
        way.reset();
        malloc_trim(0);
        state.ResumeTiming();
    }
    state.counters["heap_added_MB"] = added;
}

template <class Way> void BM_OpenToFirstRecord(benchmark::State& state)
{
    if (!recordsReady(state, Way::backend)) {
        return;
    }
    double added = 0;
    for (auto _ : state) {
        const double before = heapInUseMB();
        auto way = std::make_unique<Way>();
        state.PauseTiming();
        checkShows(state, *way, 1);
        added = std::max(added, heapInUseMB() - before);
        way.reset();
        malloc_trim(0);
        state.ResumeTiming();
    }
    state.counters["heap_added_MB"] = added;
}

template <class Way> void BM_ToLast(benchmark::State& state)
{
    runMove<Way>(
        state, kRecords, [](Way&) {}, [](Way& way) { way.toLast(); });
}

// From the first record; the hand-written loop's rows are fetched before the timing starts.
template <class Way> void BM_1000ToNext(benchmark::State& state)
{
    runMove<Way>(
        state, kSteps + 1,
        [](Way& way) {
            if constexpr (Way::fetchesByHand) {
                way.fetchPast(kSteps);
            }
        },
        [](Way& way) {
            for (int i = 0; i < kSteps; ++i) {
                way.toNext();
            }
        });
}

template <class Way> void BM_JumpToRecord500000(benchmark::State& state)
{
    runMove<Way>(
        state, kJump + 1, [](Way&) {}, [](Way& way) { way.jump(kJump); });
}

// The same, once the places of the rows are taken; and after the navigator's first move, to a
// row at hand, which costs the navigator's own first steps.
template <class Way> void BM_JumpToRecord500000Mapped(benchmark::State& state)
{
    double mapKiB = 0;
    runMove<Way>(
        state, kJump + 1, [&mapKiB](Way& way) { mapKiB = way.mapPlaces(); }, [](Way& way) { way.jump(kJump); });
    state.counters["position_map_KiB"] = mapKiB;
}
// The model alone, without a navigator: the ten fields of record 500 000 read, the places taken.
template <class Way> void BM_ModelJumpToRecord500000Mapped(benchmark::State& state)
{
    if (!recordsReady(state, Way::backend)) {
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto way = std::make_unique<Way>();
        way->mapPlaces();
        state.ResumeTiming();
        for (int f = 1; f <= kFields; ++f) {
            if (way->model.index(kJump, f).data().toString() != cellText(f, kJump + 1)) {
                state.SkipWithError("the model does not hold record 500 001");
            }
        }
        state.PauseTiming();
        way.reset();
        state.ResumeTiming();
    }
}

// The places of every k-th row taken: from the model opened (the first record shown) until
// they are in the map, read in the background meanwhile.
template <class Way> void BM_TakePlaces(benchmark::State& state)
{
    if (!recordsReady(state, Way::backend)) {
        return;
    }
    double mapKiB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto way = std::make_unique<Way>();
        state.ResumeTiming();
        mapKiB = way->mapPlaces();
        state.PauseTiming();
        way.reset();
        state.ResumeTiming();
    }
    state.counters["position_map_KiB"] = mapKiB;
}

template <class Way> void BM_JumpToRecord500000MappedAfterAMove(benchmark::State& state)
{
    runMove<Way>(
        state, kJump + 1,
        [](Way& way) {
            way.mapPlaces();
            way.jump(1);
        },
        [](Way& way) { way.jump(kJump); });
}

// The seek right after a navigator opened on the same records and closed again (untimed), as
// the navigator's own jump comes right after its opening: the opening reads a million keys and,
// counting first, the rows, which leaves the processor's caches as cold for one as for the other.
template <class Way> void BM_JumpToRecord500000AfterOpening(benchmark::State& state)
{
    runMove<Way>(
        state, kJump + 1,
        [](Way&) {
            LargeTableWay<Way::backend> opened;
            opened.mapPlaces();
        },
        [](Way& way) { way.jump(kJump); });
}

// 1000 jumps to random rows, each checked to show its record.
template <class Way> void BM_1000RandomJumps(benchmark::State& state)
{
    double mapKiB = 0;
    runMove<Way>(
        state, randomRows().back() + 1, [&mapKiB](Way& way) { mapKiB = way.mapPlaces(); },
        [&state](Way& way) {
            bool shown = true;
            for (const int row : randomRows()) {
                way.jump(row);
                shown = shown && way.form.shows(row + 1);
            }
            if (!shown) {
                state.SkipWithError("a jump did not show its record");
            }
        });
    state.counters["position_map_KiB"] = mapKiB;
}

// Everything above in turn on one way, the heap it holds at the end against the heap before.
template <class Way> void BM_AllMovesHeld(benchmark::State& state)
{
    runMove<Way>(
        state, kJump + 1 + kSteps, [](Way&) {},
        [](Way& way) {
            way.toLast();
            way.jump(kJump);
            for (int i = 0; i < kSteps; ++i) {
                way.toNext();
            }
        });
}

// The large-table model first: the heap is warmed by then for neither way's benefit.
#define KARDOVIA_BENCH_WAYS(backend, fetchAllIterations)                                                               \
    BENCHMARK(BM_1000RandomJumps<KeySeekWay<backend>>)->Unit(benchmark::kMillisecond)->Iterations(10);                 \
    BENCHMARK(BM_1000RandomJumps<LargeTableWay<backend>>)->Unit(benchmark::kMillisecond)->Iterations(3);               \
    BENCHMARK(BM_JumpToRecord500000<KeySeekWay<backend>>)->Unit(benchmark::kMillisecond)->Iterations(100);             \
    BENCHMARK(BM_JumpToRecord500000Mapped<LargeTableWay<backend>>)->Unit(benchmark::kMillisecond)->Iterations(10);     \
    BENCHMARK(BM_ModelJumpToRecord500000Mapped<LargeTableWay<backend>>)                                                \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->Iterations(10);                                                                                              \
    BENCHMARK(BM_TakePlaces<LargeTableWay<backend>>)->Unit(benchmark::kMillisecond)->Iterations(3);                    \
    BENCHMARK(BM_JumpToRecord500000MappedAfterAMove<LargeTableWay<backend>>)                                           \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->Iterations(10);                                                                                              \
    BENCHMARK(BM_JumpToRecord500000AfterOpening<KeySeekWay<backend>>)->Unit(benchmark::kMillisecond)->Iterations(10);  \
    BENCHMARK(BM_OpenToFirstRecord<LargeTableWay<backend>>)->Unit(benchmark::kMillisecond)->Iterations(10);            \
    BENCHMARK(BM_OpenToFirstRecord<LargeTableWay<backend, Count::InBackground>>)                                       \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->Iterations(10);                                                                                              \
    BENCHMARK(BM_OpenToFirstRecord<TableModelWay<backend>>)                                                            \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->Iterations(fetchAllIterations);                                                                              \
    BENCHMARK(BM_ToLast<LargeTableWay<backend>>)->Unit(benchmark::kMillisecond)->Iterations(10);                       \
    BENCHMARK(BM_ToLast<TableModelWay<backend>>)->Unit(benchmark::kMillisecond)->Iterations(1);                        \
    BENCHMARK(BM_1000ToNext<LargeTableWay<backend>>)->Unit(benchmark::kMillisecond)->Iterations(10);                   \
    BENCHMARK(BM_1000ToNext<TableModelWay<backend>>)->Unit(benchmark::kMillisecond)->Iterations(fetchAllIterations);   \
    BENCHMARK(BM_JumpToRecord500000<LargeTableWay<backend>>)->Unit(benchmark::kMillisecond)->Iterations(10);           \
    BENCHMARK(BM_JumpToRecord500000<TableModelWay<backend>>)->Unit(benchmark::kMillisecond)->Iterations(1);            \
    BENCHMARK(BM_AllMovesHeld<LargeTableWay<backend>>)->Unit(benchmark::kMillisecond)->Iterations(3);                  \
    BENCHMARK(BM_AllMovesHeld<TableModelWay<backend>>)->Unit(benchmark::kMillisecond)->Iterations(1)

// 200 documents in SQLite, a title and a body each, the body of the third 20 million characters.
class HugeCellTable {
  public:
    HugeCellTable()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(dir_.filePath(QStringLiteral("documents.sqlite")));
        QSqlQuery query(db);
        const bool made =
            db.open() &&
            query.exec(QStringLiteral("CREATE TABLE documents (id INTEGER PRIMARY KEY, title TEXT, body TEXT)")) &&
            query.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                                      "INSERT INTO documents SELECT i, 'Документ ' || i, 'Текст ' || i FROM n")) &&
            query.exec(QStringLiteral("UPDATE documents SET body = replace(hex(zeroblob(10000000)), '00', 'ab') "
                                      "WHERE id = 3"));
        if (!made) {
            qFatal("cannot make the documents: %s", qPrintable(query.lastError().text()));
        }
    }
    ~HugeCellTable()
    {
        QSqlDatabase::database(connection, false).close();
        QSqlDatabase::removeDatabase(connection);
    }
    static inline const QString connection = QStringLiteral("huge-cell-bench");

  private:
    QTemporaryDir dir_;
};

QSqlDatabase hugeCellDb()
{
    static std::unique_ptr<HugeCellTable> table;
    if (!table) {
        table = std::make_unique<HugeCellTable>();
        qAddPostRoutine([] { table.reset(); });
    }
    return QSqlDatabase::database(HugeCellTable::connection);
}

// The documents in a table view of a form's size.
class HugeCellView {
  public:
    HugeCellView() : model(nullptr, hugeCellDb())
    {
        if (!model.setTable(QStringLiteral("documents")) || !model.select()) {
            qFatal("cannot open the documents: %s", qPrintable(model.lastError().text()));
        }
        view.resize(800, 600);
        view.setModel(&model);
    }
    KeyedTableModel model;
    QTableView view;
};

void BM_HugeCellOpenToFirstPaint(benchmark::State& state)
{
    hugeCellDb();
    for (auto _ : state) {
        HugeCellView documents;
        benchmark::DoNotOptimize(documents.view.grab());
    }
}

void BM_HugeCellRepaint(benchmark::State& state)
{
    HugeCellView documents;
    benchmark::DoNotOptimize(documents.view.grab());
    for (auto _ : state) {
        benchmark::DoNotOptimize(documents.view.grab());
    }
}

BENCHMARK(BM_HugeCellOpenToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HugeCellRepaint)->Unit(benchmark::kMillisecond)->Iterations(1);

// QSqlTableModel reads a PostgreSQL table whole on opening: a few passes of that are enough.
KARDOVIA_BENCH_WAYS(Backend::SQLite, 10);
KARDOVIA_BENCH_WAYS(Backend::PostgreSQL, 3);

} // namespace
