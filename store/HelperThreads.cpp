#include "store/HelperThreads_p.h"

#include "platform/Process_p.h"

#include <algorithm>
#include <chrono>
#include <exception>

namespace kardovia {

namespace {
constexpr std::chrono::microseconds kLookingTime{50};

// Returns once `done` holds, or after a moment.
template <class Done> void lookAgainAWhile(const Done& done) noexcept
{
    const auto until = std::chrono::steady_clock::now() + kLookingTime;
    while (!done() && std::chrono::steady_clock::now() < until) {
    }
}
} // namespace

HelperThreads& HelperThreads::shared()
{
    // Kept in a union, whose end leaves its member alone: the pool outlives every offer, even
    // those other threads still make while the process exits. Only its helpers stop at the
    // end, so that none runs on in a library being unloaded; a stopped pool holds nothing on
    // the heap, so that an unloaded library leaves nothing behind.
    union Kept {
        HelperThreads helpers;
        Kept() : helpers() {}
        ~Kept() { helpers.stop(); }
    };
    static Kept kept;
    return kept.helpers;
}

HelperThreads::HelperThreads() : process_(platform::processNumber()) {}

// In a child of a fork the helpers are the parent's: none of them is there to be joined.
void HelperThreads::stop() noexcept
{
    if (platform::processNumber() != process_) {
        return;
    }
    std::vector<std::jthread> threads;
    {
        const std::lock_guard guard(lock_);
        stopping_ = true;
        threads.swap(threads_);
    }
    offered_.notify_all();
} // joins

// Under the lock. Fewer helpers where the system gives fewer threads, or the memory for them:
// the offering thread does what none takes.
void HelperThreads::startOnce() noexcept
{
    if (started_ || stopping_) {
        return;
    }
    started_ = true;
    try {
        const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
        threads_.reserve(cores - 1);
        for (unsigned k = 1; k < cores; ++k) {
            threads_.emplace_back([this] { serve(); });
        }
    } catch (const std::exception&) {
    }
}

// Under the lock; a work no longer offered stays as it is.
void HelperThreads::withdraw(SharedWork& work) noexcept
{
    for (SharedWork** at = &firstOffered_; *at != nullptr; at = &(*at)->nextOffered_) {
        if (*at == &work) {
            *at = work.nextOffered_;
            return;
        }
    }
}

void HelperThreads::serve() noexcept
{
    std::unique_lock guard(lock_);
    for (;;) {
        if (firstOffered_ == nullptr && !stopping_) {
            const std::size_t seen = offers_.load(std::memory_order_relaxed);
            guard.unlock();
            lookAgainAWhile([&] { return offers_.load(std::memory_order_relaxed) != seen; });
            guard.lock();
        }
        offered_.wait(guard, [this] { return stopping_ || firstOffered_ != nullptr; });
        if (stopping_) {
            return;
        }
        SharedWork* work = firstOffered_;
        ++work->helping_;
        guard.unlock();
        // The helpers are woken in a tree, two by each: waking them all costs the offering
        // thread one call, and no helper waits for a crowd of others on the lock.
        offered_.notify_one();
        offered_.notify_one();
        work->help();
        guard.lock();
        // A work a helper is done with has nothing left to take: no other helper need find it.
        withdraw(*work);
        if (--work->helping_ == 0) {
            left_.notify_all();
        }
    }
}

HelperThreads::Offer::Offer(SharedWork& work) : work_(work)
{
    HelperThreads& helpers = shared();
    if (platform::processNumber() != helpers.process_) {
        return;
    }
    made_ = true;
    {
        const std::lock_guard guard(helpers.lock_);
        helpers.startOnce();
        SharedWork** last = &helpers.firstOffered_;
        while (*last != nullptr) {
            last = &(*last)->nextOffered_;
        }
        work_.nextOffered_ = nullptr;
        *last = &work_;
        helpers.offers_.fetch_add(1, std::memory_order_relaxed);
    }
    helpers.offered_.notify_one();
}

HelperThreads::Offer::~Offer()
{
    if (!made_) {
        return;
    }
    HelperThreads& helpers = shared();
    std::unique_lock guard(helpers.lock_);
    helpers.withdraw(work_);
    guard.unlock();
    lookAgainAWhile([this] { return work_.helping_.load(std::memory_order_relaxed) == 0; });
    // Under the lock, whatever the helpers did is seen here before the offer ends.
    guard.lock();
    helpers.left_.wait(guard, [this] { return work_.helping_ == 0; });
}

} // namespace kardovia
