// Member uses through the script host against the engine's own floor, an empty JavaScript
// function call in the same engine, and AddEntries from a script against the C++ call, with
// few and with many texts held by the script. Every job runs as a loop of kBatch uses inside
// the engine, so that the floor and the member uses pay for the same loop; the ratios are
// printed after the run.
//
// The AddEntries jobs take their texts from the first `walked` records of what is held: with
// the same 100 records whatever is held, the figures differ only by what the script keeps
// alive; walking every held record also reads memory no cache holds, which the C++ call
// walking as many Variants pays as well.
#include "bench/host/NullSite.h"
#include "control/Kardo.h"
#include "ground/Text.h"
#include "script/ScriptHost.h"
#include "store/RecordTable_p.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kardovia;

constexpr int kBatch = 1000;        // uses per call into the engine
constexpr int kFields = 10;         // texts per AddEntries
constexpr int kMostRecords = 32767; // what the table holds
constexpr int kFewHeld = 1000;
constexpr int kManyHeld = 327670; // a full table's texts
constexpr int kFewWalked = kFewHeld / kFields;

// The text of field f of record r, the same for the script and the C++ caller.
std::u16string fieldText(int f, int r)
{
    return u"Поле " + decimal(f) + u", запись " + decimal(r);
}

// The script every job runs in. It keeps a control on a 10-field table of 100 records, the
// texts it adds (`held`), and a function per job that makes n uses.
const QString kScript = QStringLiteral(R"js(
var k = host.create();
k.NewDB(10);
for (let r = 1; r <= 100; r++) {
    const texts = [];
    for (let f = 1; f <= 10; f++) {
        texts.push("Поле " + f + ", запись " + r);
    }
    k.AddEntries(...texts);
}
k.CurrentPosition = 50;

var held = [];
var next = 0;
var walked = 0;
function hold(count, walk) {
    held = [];
    next = 0;
    walked = walk;
    for (let r = 1; r <= count / 10; r++) {
        const texts = [];
        for (let f = 1; f <= 10; f++) {
            texts.push("Поле " + f + ", запись " + r);
        }
        held.push(texts);
    }
}
// Room for n more records: an empty table once the next n would not fit.
function room(n) {
    if (k.Count + n > 32767) {
        k.NewDB(10);
    }
}

function empty() {}
function emptyCalls(n) {
    for (let i = 0; i < n; i++) empty();
}
function countReads(n) {
    for (let i = 0; i < n; i++) k.Count;
}
function fieldsReads(n) {
    for (let i = 0; i < n; i++) k.Fields(2);
}
function positionPuts(n) {
    for (let i = 0; i < n; i++) k.CurrentPosition = 50;
}
function adds(n) {
    let r = next;
    for (let i = 0; i < n; i++) {
        const t = held[r];
        k.AddEntries(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9]);
        r = r + 1 === walked ? 0 : r + 1;
    }
    next = r;
}
)js");

// One host for the whole run, made once the application exists.
class Scene {
  public:
    static Scene& get()
    {
        static Scene scene;
        return scene;
    }

    [[nodiscard]] bool ready() const noexcept { return ready_; }
    [[nodiscard]] QJSValue function(const char* name) { return host_.engine().globalObject().property(name); }

    // The script holds `count` texts, adds the first `walked` records of them, and keeps
    // nothing more it has dropped.
    void hold(int count, int walked)
    {
        (void)function("hold").call({count, walked});
        host_.engine().collectGarbage();
    }

  private:
    Scene() : host_({}) { ready_ = host_.run(QStringLiteral("bench.js"), kScript) == 0; }

    script::ScriptHost host_;
    bool ready_ = false;
};

void reportPerUse(benchmark::State& state)
{
    state.counters["per_use"] =
        benchmark::Counter(kBatch, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Each iteration is one call of the job's function, making kBatch uses.
void runJob(benchmark::State& state, const char* job)
{
    Scene& scene = Scene::get();
    if (!scene.ready()) {
        state.SkipWithError("the benchmark's script did not run");
        return;
    }
    QJSValue function = scene.function(job);
    const QJSValueList args{kBatch};
    for (auto _ : state) {
        const QJSValue result = function.call(args);
        if (result.isError()) {
            state.SkipWithError(qPrintable(result.toString()));
            break;
        }
    }
    reportPerUse(state);
}

void Floor_EmptyCall(benchmark::State& state)
{
    runJob(state, "emptyCalls");
}
BENCHMARK(Floor_EmptyCall);

void Script_Count(benchmark::State& state)
{
    runJob(state, "countReads");
}
BENCHMARK(Script_Count);

void Script_Fields(benchmark::State& state)
{
    runJob(state, "fieldsReads");
}
BENCHMARK(Script_Fields);

void Script_CurrentPositionPut(benchmark::State& state)
{
    runJob(state, "positionPuts");
}
BENCHMARK(Script_CurrentPositionPut);

// The host's own call into the engine: one empty function called from C++.
void Floor_CallFromCpp(benchmark::State& state)
{
    Scene& scene = Scene::get();
    QJSValue empty = scene.function("empty");
    for (auto _ : state) {
        benchmark::DoNotOptimize(empty.call());
    }
}
BENCHMARK(Floor_CallFromCpp);

// kBatch AddEntries of 10 texts each, from the texts the script holds; the table is emptied
// outside the timing whenever the next batch would not fit.
void Script_AddEntries10(benchmark::State& state)
{
    Scene& scene = Scene::get();
    if (!scene.ready()) {
        state.SkipWithError("the benchmark's script did not run");
        return;
    }
    scene.hold(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    QJSValue room = scene.function("room");
    QJSValue adds = scene.function("adds");
    const QJSValueList args{kBatch};
    (void)room.call({kMostRecords});
    int records = 0;
    for (auto _ : state) {
        if (records + kBatch > kMostRecords) {
            state.PauseTiming();
            (void)room.call({kMostRecords});
            records = 0;
            state.ResumeTiming();
        }
        const QJSValue result = adds.call(args);
        if (result.isError()) {
            state.SkipWithError(qPrintable(result.toString()));
            break;
        }
        records += kBatch;
    }
    reportPerUse(state);
    scene.hold(kFewHeld, kFewWalked);
}
BENCHMARK(Script_AddEntries10)
    ->Args({kFewHeld, kFewWalked})
    ->Args({kManyHeld, kFewWalked})
    ->Args({kManyHeld, kManyHeld / kFields})
    ->ArgNames({"held", "walked"});

// The same calls on the C++ interface, with 10 Variants of the same texts.
void Cpp_AddEntries10(benchmark::State& state)
{
    bench::NullSite site;
    Kardo kardo(site);
    std::vector<std::array<Variant, kFields>> held(static_cast<std::size_t>(state.range(1)));
    for (std::size_t r = 0; r < held.size(); ++r) {
        for (int f = 0; f < kFields; ++f) {
            held[r][static_cast<std::size_t>(f)] = Variant(fieldText(f + 1, static_cast<int>(r) + 1));
        }
    }
    kardo.NewDB(kFields);
    std::size_t next = 0;
    int records = 0;
    for (auto _ : state) {
        if (records + kBatch > kMostRecords) {
            state.PauseTiming();
            kardo.NewDB(kFields);
            records = 0;
            state.ResumeTiming();
        }
        for (int i = 0; i < kBatch; ++i) {
            kardo.AddEntries(std::span<const Variant>(held[next]));
            next = next + 1 == held.size() ? 0 : next + 1;
        }
        records += kBatch;
    }
    reportPerUse(state);
    sharedTable() = RecordTable{};
}
BENCHMARK(Cpp_AddEntries10)
    ->Args({kFewHeld, kFewWalked})
    ->Args({kManyHeld, kManyHeld / kFields})
    ->ArgNames({"held", "walked"});

// Prints the runs as usual, then each figure against the goal it is held to. With
// repetitions, the median of the repetitions counts.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0) {
                const double uses = static_cast<double>(run.iterations) *
                                    (run.run_name.function_name == "Floor_CallFromCpp" ? 1.0 : kBatch);
                perUse_[run.benchmark_name()].push_back(run.real_accumulated_time * 1e9 / uses);
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nns per use (median of repetitions) and ratio against its goal\n");
        const std::string floor = "Floor_EmptyCall";
        const auto adds = [](const char* caller, int held, int walked) {
            return std::string(caller) + "_AddEntries10/held:" + std::to_string(held) +
                   "/walked:" + std::to_string(walked);
        };
        const std::string few = adds("Script", kFewHeld, kFewWalked);
        ratio("Count", "Script_Count", floor, 5.0);
        ratio("Fields(2)", "Script_Fields", floor, 5.0);
        ratio("CurrentPosition put", "Script_CurrentPositionPut", floor, 5.0);
        ratio("AddEntries, 10 texts", few, adds("Cpp", kFewHeld, kFewWalked), 3.0);
        ratio("AddEntries, many held", adds("Script", kManyHeld, kFewWalked), few, 1.5);
        ratio("  walking all held", adds("Script", kManyHeld, kManyHeld / kFields), few, 0.0);
        ratio("  C++, walking as many", adds("Cpp", kManyHeld, kManyHeld / kFields), adds("Cpp", kFewHeld, kFewWalked),
              0.0);
        ratio("call from C++", "Floor_CallFromCpp", floor, 0.0);
    }

  private:
    [[nodiscard]] double median(const std::string& name) const
    {
        const auto found = perUse_.find(name);
        if (found == perUse_.end() || found->second.empty()) {
            return 0.0;
        }
        std::vector<double> values = found->second;
        std::sort(values.begin(), values.end());
        const std::size_t half = values.size() / 2;
        return values.size() % 2 == 1 ? values[half] : (values[half - 1] + values[half]) / 2.0;
    }

    // A goal of 0 prints the ratio for information only.
    void ratio(const char* what, const std::string& name, const std::string& against, double goal) const
    {
        const double value = median(name);
        const double base = median(against);
        if (value == 0.0 || base == 0.0) {
            std::printf("  %-24s not run\n", what);
            return;
        }
        const double times = value / base;
        std::printf("  %-24s %9.1f ns / %9.1f ns (%s) = %6.2fx", what, value, base, against.c_str(), times);
        if (goal > 0.0) {
            std::printf("  goal %.1fx: %s", goal, times <= goal ? "met" : "missed");
        }
        std::printf("\n");
    }

    std::map<std::string, std::vector<double>> perUse_;
};

} // namespace

int main(int argc, char** argv)
{
    // The AddEntries jobs fill the table and empty it again and again. Left to itself, the
    // allocator hands the emptied table back to the system and faults it in anew on the next
    // round, as often as the heap that the jobs before left behind makes it: the job that runs
    // on a cold heap, script or C++, would pay for page faults the others do not. Freed memory
    // stays with the process instead, for every job alike.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
