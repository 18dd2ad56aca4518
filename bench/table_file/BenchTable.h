#pragma once

#include "CountingAllocator.h"
#include "store/RecordTable_p.h"
#include "store/TableFile_p.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace kardovia::bench {

// The table the file benchmarks load and save, the same for the same shape: cells of 5 to 40
// characters, Cyrillic and Latin letters, digits, spaces, commas and double quotes, never a
// quote directly before a comma (the file could not hold that).
inline RecordTable makeBenchTable(int fields, int records)
{
    std::u16string alphabet;
    for (char16_t c = u'А'; c <= u'я'; ++c) {
        alphabet += c;
    }
    for (char16_t c = u'a'; c <= u'z'; ++c) {
        alphabet += c;
    }
    alphabet += u"ABCDEFGHIJ0123456789     ,,\"\"ёЁ№";
    std::mt19937 random(1251);
    std::uniform_int_distribution<int> length(5, 40);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);

    RecordTable table;
    table.allocate(fields, records);
    table.setCounts(static_cast<Integer>(fields), static_cast<Integer>(records));
    std::u16string text;
    for (int r = 1; r <= records; ++r) {
        for (int f = 1; f <= fields; ++f) {
            text.assign(static_cast<std::size_t>(length(random)), u' ');
            for (std::size_t i = 0; i < text.size(); ++i) {
                text[i] = alphabet[pick(random)];
                if (i > 0 && text[i] == u',' && text[i - 1] == u'"') {
                    text[i] = u' ';
                }
            }
            table.write(f, r, text);
        }
    }
    return table;
}

// Loads the file at `path` once for each of the state's iterations, with the heap counted:
// what the last load took at its peak and what its table kept.
inline HeapCount heapOfLoading(benchmark::State& state, const std::u16string& path)
{
    HeapCount used;
    for (auto _ : state) {
        RecordTable table;
        used = countHeapOf([&] { table = readTableFile(path); });
        benchmark::DoNotOptimize(table.records());
    }
    return used;
}

} // namespace kardovia::bench
