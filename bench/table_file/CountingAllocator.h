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

} // namespace kardovia::bench
