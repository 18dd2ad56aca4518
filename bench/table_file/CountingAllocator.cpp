/*
 * Replaces the program's global operator new and delete with malloc and free, keeping a running
 * balance and peak of heap bytes in one shared count while counting is on.
 */
#include "CountingAllocator.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace kardovia::bench {

HeapCount& heapCount() noexcept
{
    static HeapCount count;
    return count;
}

} // namespace kardovia::bench

namespace {

using kardovia::bench::heapCount;

void* countedAllocation(std::size_t size)
{
    // malloc(0) may return null, which the check below would take for exhaustion, so an empty
    // request asks for one byte.
    void* pointer = std::malloc(size == 0 ? 1 : size);
    if (pointer == nullptr) {
        throw std::bad_alloc();
    }
    if (auto& count = heapCount(); count.counting) {
        // The usable size, not the requested one, since a release knows only the pointer and must
        // subtract the same figure.
        count.live += static_cast<long long>(malloc_usable_size(pointer));
        count.peak = std::max(count.peak, count.live);
    }
    return pointer;
}

void countedRelease(void* pointer) noexcept
{
    if (pointer != nullptr) {
        if (auto& count = heapCount(); count.counting) {
            // Measured before the free, after which the pointer may not be queried.
            count.live -= static_cast<long long>(malloc_usable_size(pointer));
        }
        std::free(pointer);
    }
}

} // namespace

void* operator new(std::size_t size)
{
    return countedAllocation(size);
}
void* operator new[](std::size_t size)
{
    return countedAllocation(size);
}
void operator delete(void* pointer) noexcept
{
    countedRelease(pointer);
}
void operator delete[](void* pointer) noexcept
{
    countedRelease(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept
{
    countedRelease(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept
{
    countedRelease(pointer);
}
