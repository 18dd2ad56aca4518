// Appending and deleting records through the control, as a host fills and trims a table.
#include "control/Kardo.h"
#include "store/RecordTable_p.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

using namespace kardovia;

class QuietSite : public Site {
  public:
    void propertyChanged(std::u16string_view) override {}
    MessageResult messageBox(std::u16string_view, MessageStyle, std::u16string_view) override
    {
        return MessageResult::Yes;
    }
    void beep() override {}
};

std::array<Variant, 10> tenValues()
{
    std::array<Variant, 10> values;
    for (int f = 0; f < 10; ++f) {
        values[f] = Variant(u"Поле записи " + std::u16string(1, char16_t(u'0' + f)));
    }
    return values;
}

// Appending n records one by one to a 10-field table; the cost per record must stay flat.
void BM_AppendRecords(benchmark::State& state)
{
    const auto values = tenValues();
    QuietSite site;
    for (auto _ : state) {
        sharedTable() = RecordTable{};
        Kardo kardo(site);
        kardo.NewDB(10);
        for (int64_t r = 0; r < state.range(0); ++r) {
            kardo.AddEntries(values);
        }
        benchmark::DoNotOptimize(kardo.Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AppendRecords)->Arg(16383)->Arg(32767)->Unit(benchmark::kMillisecond);

// Deleting a record in the middle of a 32766-record table.
void BM_DeleteMiddleRecord(benchmark::State& state)
{
    const auto values = tenValues();
    QuietSite site;
    Kardo kardo(site);
    for (auto _ : state) {
        state.PauseTiming();
        sharedTable() = RecordTable{};
        kardo.NewDB(10);
        for (int r = 0; r < 32766; ++r) {
            kardo.AddEntries(values);
        }
        Integer middle = 16383;
        kardo.MoveTo(middle);
        state.ResumeTiming();
        kardo.DeleteEntries();
    }
}
BENCHMARK(BM_DeleteMiddleRecord)->Unit(benchmark::kMicrosecond)->Iterations(20);

} // namespace
