#pragma once

namespace kardovia::bench {

// Live and peak heap bytes of the whole program, counted only while `counting` is set, so
// that the timed runs pay nothing for it. A program linking CountingAllocator.cpp has its
// operator new and delete replaced by counting ones.
struct HeapCount {
    bool counting = false;
    long long live = 0;
    long long peak = 0;
};

[[nodiscard]] HeapCount& heapCount() noexcept;

// Runs `work` with the heap counted; the count it leaves says what `work` took at its peak and
// what it kept.
template <class Work> HeapCount countHeapOf(Work&& work)
{
    heapCount() = {true, 0, 0};
    try {
        work();
    } catch (...) {
        heapCount().counting = false;
        throw;
    }
    heapCount().counting = false;
    return heapCount();
}

} // namespace kardovia::bench
