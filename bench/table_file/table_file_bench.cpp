// Loading and saving a full table file, next to the floors they are measured against: reading
// the same bytes and decoding them without parsing, and writing the same number of bytes.
//
// The file is written to $KARDOVIA_TABLE_FILE (a temporary path when unset) and left there, so
// that bench/table_file_compare.py can time other readers on the very same file.
#include "BenchTable.h"
#include "CountingAllocator.h"
#include "platform/DurableFile_p.h"
#include "store/CodePage1251_p.h"
#include "store/TableFile_p.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <new>
#include <unistd.h>

namespace {

using namespace kardovia;

constexpr Integer kRecords = 32766;
constexpr Integer kFields = 10;

const RecordTable& benchTable()
{
    static const RecordTable table = bench::makeBenchTable(kFields, kRecords);
    return table;
}

const std::string& filePath()
{
    static const std::string path = [] {
        const char* given = std::getenv("KARDOVIA_TABLE_FILE");
        return given != nullptr ? std::string(given)
                                : (std::filesystem::temp_directory_path() / "kardovia-bench-table.txt").string();
    }();
    return path;
}

// Writes the bench file once; every benchmark reads or writes beside it.
const std::string& fileBytes()
{
    static const std::string bytes = [] {
        std::string formatted = formatTableFile(benchTable());
        platform::replaceFile(filePath(), formatted);
        return formatted;
    }();
    return bytes;
}

void BM_LoadTable(benchmark::State& state)
{
    const auto fileSize = static_cast<long long>(fileBytes().size());
    const std::u16string path(filePath().begin(), filePath().end());
    for (auto _ : state) {
        RecordTable table = readTableFile(path);
        benchmark::DoNotOptimize(table.records());
        // Discarding the table belongs to no load, and so does the allocator's coalescing of
        // its freed cells, which it defers to the next large request; a large block taken and
        // given back here settles it. With fresh_heap the memory also goes back to the system,
        // so that the next load starts on pages it must fault in.
        state.PauseTiming();
        table = RecordTable{};
        std::free(std::malloc(fileBytes().size()));
        if (state.range(0) != 0) {
            malloc_trim(0);
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * fileSize);
}
BENCHMARK(BM_LoadTable)->ArgName("fresh_heap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Peak heap while loading, against the bound: the final table plus twice the file.
void BM_LoadPeakMemory(benchmark::State& state)
{
    const auto fileSize = static_cast<long long>(fileBytes().size());
    const std::u16string path(filePath().begin(), filePath().end());
    const bench::HeapCount used = bench::heapOfLoading(state, path);
    const long long peak = used.peak;
    const long long kept = used.live;
    state.counters["file_MB"] = double(fileSize) / 1e6;
    state.counters["table_MB"] = double(kept) / 1e6;
    state.counters["peak_MB"] = double(peak) / 1e6;
    state.counters["bound_MB"] = double(kept + 2 * fileSize) / 1e6;
    state.counters["peak_over_bound"] = double(peak) / double(kept + 2 * fileSize);
}
BENCHMARK(BM_LoadPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

// Peak heap while refusing a file that promises 32767 x MB cells and holds one item of MB
// megabytes (the argument; 330 makes the file of 32767 x 10000 cells and one 330 MB item):
// the items are counted before any cell is allocated, so a refused load takes about the
// file's bytes, against a bound of twice them and a few megabytes.
void BM_RefusedLoadPeakMemory(benchmark::State& state)
{
    const auto megabytes = static_cast<std::size_t>(state.range(0));
    const std::string path = filePath() + ".refused";
    const std::string bytes = "32767\r\n" + std::to_string(megabytes * 1000 / 33) + "\r\n\"" +
                              std::string(megabytes * 1000000, 'x') + "\"\r\n";
    platform::replaceFile(path, bytes);
    const std::u16string name(path.begin(), path.end());
    long long peak = 0;
    for (auto _ : state) {
        peak = bench::countHeapOf([&] {
                   try {
                       (void)readTableFile(name);
                       state.SkipWithError("the file was not refused");
                   } catch (const Error& error) {
                       if (error.number() != 62) {
                           state.SkipWithError(error.what());
                       }
                   }
               }).peak;
    }
    std::filesystem::remove(path);
    state.counters["file_MB"] = double(bytes.size()) / 1e6;
    state.counters["peak_MB"] = double(peak) / 1e6;
    state.counters["bound_MB"] = double(2 * bytes.size() + (4 << 20)) / 1e6;
}
BENCHMARK(BM_RefusedLoadPeakMemory)->ArgName("MB")->Arg(33)->Arg(330)->Unit(benchmark::kMillisecond)->Iterations(3);

// Refusing a 2 GB file whose first line is no count (a hole of zero bytes after the argument's
// first characters, so that it takes no disk): the first bytes are enough to refuse it.
void BM_RefusedNotACount(benchmark::State& state, const std::string& start)
{
    const std::string path = filePath() + ".not-a-count";
    platform::replaceFile(path, start);
    std::filesystem::resize_file(path, std::uintmax_t(2) << 30);
    const std::u16string name(path.begin(), path.end());
    for (auto _ : state) {
        try {
            (void)readTableFile(name);
            state.SkipWithError("the file was not refused");
        } catch (const Error& error) {
            if (error.number() != 13) {
                state.SkipWithError(error.what());
            }
        }
    }
    std::filesystem::remove(path);
}
BENCHMARK_CAPTURE(BM_RefusedNotACount, zeros, std::string())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RefusedNotACount, letter_line, std::string("x\r\n"))->Unit(benchmark::kMicrosecond);

// The floor of loading: the file's bytes read and decoded to UTF-16, no items, no cells.
void BM_LoadFloor(benchmark::State& state)
{
    (void)fileBytes();
    for (auto _ : state) {
        if (state.range(0) != 0) {
            state.PauseTiming();
            malloc_trim(0);
            state.ResumeTiming();
        }
        const std::string bytes = platform::readFile(filePath());
        const auto text = std::make_unique_for_overwrite<char16_t[]>(bytes.size());
        decode1251(bytes, text.get()); // the decoder the reader uses
        benchmark::DoNotOptimize(text.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(fileBytes().size()));
}
BENCHMARK(BM_LoadFloor)->ArgName("fresh_heap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What the table's shape costs by itself: a copy of the table, no file.
void BM_CopyTable(benchmark::State& state)
{
    for (auto _ : state) {
        RecordTable copy = benchTable();
        benchmark::DoNotOptimize(copy.records());
        state.PauseTiming();
        copy = RecordTable{};
        std::free(std::malloc(fileBytes().size()));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CopyTable)->Unit(benchmark::kMillisecond);

std::string savePath()
{
    return filePath() + ".saved";
}

void BM_SaveTable(benchmark::State& state)
{
    (void)fileBytes();
    const std::string path = savePath();
    const std::u16string path16(path.begin(), path.end());
    for (auto _ : state) {
        writeTableFile(path16, benchTable());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(fileBytes().size()));
}
BENCHMARK(BM_SaveTable)->Unit(benchmark::kMillisecond);

// The floor of saving: the same number of bytes written to a file and flushed to the disk.
void BM_SaveFloor(benchmark::State& state)
{
    const std::string bytes(fileBytes().size(), 'x');
    const std::string path = savePath() + ".floor";
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fflush(file);
        if (state.range(0) != 0) {
            ::fsync(fileno(file));
        }
        std::fclose(file);
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(bytes.size()));
}
BENCHMARK(BM_SaveFloor)->ArgName("flushed")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The replacement alone: the file's bytes written beside the target, flushed and renamed over it.
void BM_ReplaceFile(benchmark::State& state)
{
    const std::string path = savePath() + ".replaced";
    for (auto _ : state) {
        platform::replaceFile(path, fileBytes());
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(fileBytes().size()));
}
BENCHMARK(BM_ReplaceFile)->Unit(benchmark::kMillisecond);

// Only the formatting and the checks, no file.
void BM_FormatTable(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(formatTableFile(benchTable()).size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(fileBytes().size()));
}
BENCHMARK(BM_FormatTable)->Unit(benchmark::kMillisecond);

} // namespace
