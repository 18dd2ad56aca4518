// One call on the C++ interface against the same call by name through dispatch, the name
// looked up on every call as a late-binding host does.
#include "bench/host/NullSite.h"
#include "control/Kardo.h"
#include "host/KardoDispatch.h"
#include "store/RecordTable_p.h"

#include <benchmark/benchmark.h>

namespace kardovia::bench {
namespace {

// Times four uses of a Kardo in pairs, a direct call and its twin through byName, each on its own
// Subject built before the timed loop. The record table is shared, so Subject empties it before
// adding 100 records of three fields, and empties it again on destruction so that the next
// benchmark starts without them. The members depend on their order: the Kardo is built on the
// site, and the dispatch on the Kardo.
struct Subject {
    Subject()
    {
        sharedTable() = RecordTable{};
        kardo.NewDB(3);
        for (int r = 0; r < 100; ++r) {
            kardo.AddEntries(u"first", u"second", u"third");
        }
        kardo.MoveFirst();
    }
    ~Subject() { sharedTable() = RecordTable{}; }

    NullSite site;
    Kardo kardo{site};
    KardoDispatch dispatch{kardo};
};

// The interface reached through a pointer the optimiser cannot see through.
KardoInterface& opaque(Kardo& kardo)
{
    KardoInterface* pointer = &kardo;
    // Passing the pointer as a modifiable lvalue makes the compiler assume it may have changed, so
    // it can no longer infer that a Kardo stands behind it and bind the calls directly.
    benchmark::DoNotOptimize(pointer);
    return *pointer;
}

InvokeResult byName(KardoDispatch& dispatch, std::u16string_view name, InvokeKind kind, std::span<Variant> args)
{
    const std::optional<DispId> id = dispatch.idOfName(name);
    return dispatch.invoke(*id, kind, args);
}

void Direct_Count(benchmark::State& state)
{
    Subject s;
    KardoInterface& k = opaque(s.kardo);
    for (auto _ : state) {
        benchmark::DoNotOptimize(k.Count());
    }
}

void ByName_Count(benchmark::State& state)
{
    Subject s;
    for (auto _ : state) {
        InvokeResult result = byName(s.dispatch, u"Count", InvokeKind::Get, {});
        benchmark::DoNotOptimize(result);
    }
}

void Direct_Fields(benchmark::State& state)
{
    Subject s;
    KardoInterface& k = opaque(s.kardo);
    for (auto _ : state) {
        Variant value = k.Fields(2);
        benchmark::DoNotOptimize(value);
    }
}

void ByName_Fields(benchmark::State& state)
{
    Subject s;
    for (auto _ : state) {
        // The argument is built inside the loop, so its cost counts towards the by-name figure;
        // the span only points at it, so it must outlive the invoke.
        Variant index(Integer(2));
        InvokeResult result = byName(s.dispatch, u"Fields", InvokeKind::Get, std::span<Variant>(&index, 1));
        benchmark::DoNotOptimize(result);
    }
}

void Direct_MoveTo(benchmark::State& state)
{
    Subject s;
    KardoInterface& k = opaque(s.kardo);
    Integer target = 1;
    for (auto _ : state) {
        // Target 1 gives record 2 and 99 gives record 100; at 100 the remainder is 0, which leads
        // back to record 1.
        Integer number = static_cast<Integer>(target % 100 + 1);
        k.MoveTo(number);
        benchmark::DoNotOptimize(number);
        ++target;
    }
}

void ByName_MoveTo(benchmark::State& state)
{
    Subject s;
    Integer target = 1;
    for (auto _ : state) {
        Variant number(static_cast<Integer>(target % 100 + 1));
        InvokeResult result = byName(s.dispatch, u"MoveTo", InvokeKind::Method, std::span<Variant>(&number, 1));
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(number);
        ++target;
    }
}

void Direct_PutCurrentPosition(benchmark::State& state)
{
    Subject s;
    KardoInterface& k = opaque(s.kardo);
    for (auto _ : state) {
        // Position 7 lies within the 100 records, and each pass puts the same value again.
        k.setCurrentPosition(7);
    }
}

void ByName_PutCurrentPosition(benchmark::State& state)
{
    Subject s;
    for (auto _ : state) {
        Variant value(Integer(7));
        InvokeResult result = byName(s.dispatch, u"CurrentPosition", InvokeKind::Put, std::span<Variant>(&value, 1));
        benchmark::DoNotOptimize(result);
    }
}

BENCHMARK(Direct_Count);
BENCHMARK(ByName_Count);
BENCHMARK(Direct_Fields);
BENCHMARK(ByName_Fields);
BENCHMARK(Direct_MoveTo);
BENCHMARK(ByName_MoveTo);
BENCHMARK(Direct_PutCurrentPosition);
BENCHMARK(ByName_PutCurrentPosition);

} // namespace
} // namespace kardovia::bench
