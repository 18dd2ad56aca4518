// Loading and saving tables of 32766 records at 10, 30, 50 and 200 fields, each next to its
// floor: for a load, the file read and decoded to UTF-16 on every core at once; for a save,
// the same bytes written and flushed. The load's peak heap is set against the final table's.
#include "BenchTable.h"
#include "CountingAllocator.h"
#include "platform/DurableFile_p.h"
#include "store/CellLoader_p.h"
#include "store/DecodedFile_p.h"
#include "store/TableFile_p.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <vector>

namespace {

using namespace kardovia;

constexpr int kRecords = 32766;

struct Sample {
    RecordTable table;
    std::string path;
    std::size_t size = 0;
};

// The table and file of each width, made once.
const Sample& sample(int fields)
{
    static std::map<int, Sample> made;
    auto found = made.find(fields);
    if (found == made.end()) {
        Sample s;
        s.table = bench::makeBenchTable(fields, kRecords);
        s.path =
            (std::filesystem::temp_directory_path() / ("kardovia-bench-" + std::to_string(fields) + ".txt")).string();
        const std::string bytes = formatTableFile(s.table);
        platform::replaceFile(s.path, bytes);
        s.size = bytes.size();
        found = made.emplace(fields, std::move(s)).first;
    }
    return found->second;
}

std::u16string widePath(const std::string& path)
{
    return {path.begin(), path.end()};
}

// Gives the allocator back what a table left, so that each load finds the heap as the last did.
void settleHeap(std::size_t size, bool freshHeap)
{
    std::free(std::malloc(size));
    if (freshHeap) {
        malloc_trim(0);
    }
}

void BM_Load(benchmark::State& state)
{
    const Sample& s = sample(static_cast<int>(state.range(0)));
    const bool fresh = state.range(1) != 0;
    const std::u16string path = widePath(s.path);
    for (auto _ : state) {
        RecordTable table = readTableFile(path);
        benchmark::DoNotOptimize(table.records());
        state.PauseTiming();
        table = RecordTable{};
        settleHeap(s.size, fresh);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(s.size));
    state.counters["ns_per_byte"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * double(s.size),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_Load)
    ->ArgNames({"fields", "fresh_heap"})
    ->ArgsProduct({{10, 30, 50, 200}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The floor of a load: the file read and decoded to UTF-16 on every core, on the threads a
// load uses, each reading its share through a small buffer; no items, no cells. It is the
// load's own first step, which no load can do without.
void loadFloor(const Sample& s)
{
    const platform::InputFile file(s.path);
    const DecodedFile text = readDecodedFile(file);
    benchmark::DoNotOptimize(text.text.get());
}

void BM_LoadFloorAllCores(benchmark::State& state)
{
    const Sample& s = sample(static_cast<int>(state.range(0)));
    const bool fresh = state.range(1) != 0;
    for (auto _ : state) {
        loadFloor(s);
        state.PauseTiming();
        settleHeap(s.size, fresh);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(s.size));
}
BENCHMARK(BM_LoadFloorAllCores)
    ->ArgNames({"fields", "fresh_heap"})
    ->ArgsProduct({{10, 30, 50, 200}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

double medianOf(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// A load and its floor in turns, each timed on its own, so that their ratio comes from the
// same stretch of a machine whose speed wanders; the time shown is the pair's.
void BM_LoadAgainstFloor(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const Sample& s = sample(static_cast<int>(state.range(0)));
    const bool fresh = state.range(1) != 0;
    const std::u16string path = widePath(s.path);
    std::vector<double> loads;
    std::vector<double> floors;
    for (auto _ : state) {
        const auto start = Clock::now();
        RecordTable table = readTableFile(path);
        const auto loaded = Clock::now();
        table = RecordTable{};
        settleHeap(s.size, fresh);
        const auto between = Clock::now();
        loadFloor(s);
        const auto end = Clock::now();
        settleHeap(s.size, fresh);
        loads.push_back(std::chrono::duration<double, std::milli>(loaded - start).count());
        floors.push_back(std::chrono::duration<double, std::milli>(end - between).count());
    }
    const double load = medianOf(loads);
    const double floor = medianOf(floors);
    state.counters["load_ms"] = load;
    state.counters["floor_ms"] = floor;
    state.counters["load_over_floor"] = load / floor;
    state.counters["ns_per_byte"] = load * 1e6 / double(s.size);
}
BENCHMARK(BM_LoadAgainstFloor)
    ->ArgNames({"fields", "fresh_heap"})
    ->ArgsProduct({{10, 30, 50, 200}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A load cut into stretches against the same load walked whole, in turns, at sizes around
// where a file starts to be cut (as many stretches as the load chooses, against one):
// splitting must never be the slower.
void BM_SplitAgainstWhole(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const int records = static_cast<int>(state.range(0));
    const RecordTable table = bench::makeBenchTable(10, records);
    const std::string bytes = formatTableFile(table);
    const std::size_t start = bytes.find("\r\n", bytes.find("\r\n") + 2) + 2;
    std::vector<double> split;
    std::vector<double> whole;
    const auto counts = [&](std::u16string_view, bool) { return std::optional<ItemCounts>{{start, 10, records}}; };
    const auto timed = [&](std::size_t stretches, std::vector<double>& times) {
        const auto begin = Clock::now();
        const RecordTable loaded = stretches == 0 ? loadTable(bytes.size(), decoderOf(bytes), counts)
                                                  : loadTable(bytes.size(), decoderOf(bytes), counts, stretches);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
        benchmark::DoNotOptimize(loaded.recordExtent());
    };
    // Each goes first every other time, so that neither gains from the order.
    for (bool splitFirst = true; auto _ : state) {
        timed(splitFirst ? 0 : 1, splitFirst ? split : whole);
        timed(splitFirst ? 1 : 0, splitFirst ? whole : split);
        splitFirst = !splitFirst;
    }
    state.counters["MB"] = double(bytes.size()) / 1e6;
    state.counters["split_ms"] = medianOf(split);
    state.counters["whole_ms"] = medianOf(whole);
    state.counters["split_over_whole"] = medianOf(split) / medianOf(whole);
}
BENCHMARK(BM_SplitAgainstWhole)
    ->ArgName("records")
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(16000)
    ->Arg(32766)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The peak heap of a load against the table it leaves.
void BM_LoadPeakMemory(benchmark::State& state)
{
    const Sample& s = sample(static_cast<int>(state.range(0)));
    const std::u16string path = widePath(s.path);
    const bench::HeapCount used = bench::heapOfLoading(state, path);
    const long long peak = used.peak;
    const long long kept = used.live;
    state.counters["file_MB"] = double(s.size) / 1e6;
    state.counters["table_MB"] = double(kept) / 1e6;
    state.counters["peak_MB"] = double(peak) / 1e6;
    state.counters["peak_over_table"] = double(peak) / double(kept);
}
BENCHMARK(BM_LoadPeakMemory)
    ->ArgName("fields")
    ->Arg(10)
    ->Arg(30)
    ->Arg(50)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

void BM_Save(benchmark::State& state)
{
    const Sample& s = sample(static_cast<int>(state.range(0)));
    const std::u16string path = widePath(s.path + ".saved");
    for (auto _ : state) {
        writeTableFile(path, s.table);
    }
    std::remove((s.path + ".saved").c_str());
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(s.size));
}
BENCHMARK(BM_Save)->ArgName("fields")->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of a save: the same number of bytes written to a file and flushed to the disk.
void writeAndFlush(const std::string& path, const std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fflush(file);
    ::fsync(fileno(file));
    std::fclose(file);
}

void BM_SaveFloor(benchmark::State& state)
{
    const Sample& s = sample(static_cast<int>(state.range(0)));
    const std::string bytes(s.size, 'x');
    const std::string path = s.path + ".floor";
    for (auto _ : state) {
        writeAndFlush(path, bytes);
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(s.size));
}
BENCHMARK(BM_SaveFloor)->ArgName("fields")->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime();

// A save and its floor in turns, each timed on its own, so that the ratio of the two comes
// from the same stretch of a machine whose speed wanders; the time shown is the pair's.
void BM_SaveAgainstFloor(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const Sample& s = sample(static_cast<int>(state.range(0)));
    const std::u16string saved = widePath(s.path + ".saved");
    const std::string bytes(s.size, 'x');
    const std::string floor = s.path + ".floor";
    std::vector<double> saves;
    std::vector<double> floors;
    for (auto _ : state) {
        const auto start = Clock::now();
        writeTableFile(saved, s.table);
        const auto between = Clock::now();
        writeAndFlush(floor, bytes);
        const auto end = Clock::now();
        saves.push_back(std::chrono::duration<double, std::milli>(between - start).count());
        floors.push_back(std::chrono::duration<double, std::milli>(end - between).count());
    }
    std::remove((s.path + ".saved").c_str());
    std::remove(floor.c_str());
    const double save = medianOf(saves);
    const double flush = medianOf(floors);
    state.counters["save_ms"] = save;
    state.counters["floor_ms"] = flush;
    state.counters["save_over_floor"] = save / flush;
}
BENCHMARK(BM_SaveAgainstFloor)->ArgName("fields")->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
