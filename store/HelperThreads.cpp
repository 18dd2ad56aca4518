#include "store/HelperThreads.h"

#include "platform/Process.h"

#include <algorithm>
#include <chrono>
#include <system_error>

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
    static HelperThreads helpers;
    return helpers;
}

HelperThreads::HelperThreads() : process_(platform::processNumber()) {}

HelperThreads::~HelperThreads()
{
    {
        const std::lock_guard guard(lock_);
        stopping_ = true;
    }
    offered_.notify_all();
    threads_.clear(); // joins
}

// Under the lock. Fewer helpers where the system gives fewer threads: the offering thread
// does what none takes.
void HelperThreads::startOnce()
{
    if (started_) {
        return;
    }
    started_ = true;
    const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
    threads_.reserve(cores - 1);
    try {
        for (unsigned k = 1; k < cores; ++k) {
            threads_.emplace_back([this] { serve(); });
        }
    } catch (const std::system_error&) {
    }
}

void HelperThreads::serve() noexcept
{
    std::unique_lock guard(lock_);
    for (;;) {
        if (works_.empty() && !stopping_) {
            const std::size_t seen = offers_.load(std::memory_order_relaxed);
            guard.unlock();
            lookAgainAWhile([&] { return offers_.load(std::memory_order_relaxed) != seen; });
            guard.lock();
        }
        offered_.wait(guard, [this] { return stopping_ || !works_.empty(); });
        if (stopping_) {
            return;
        }
        SharedWork* work = works_.front();
        ++work->helping_;
        guard.unlock();
        // Each helper wakes two more, so that waking them all costs the offering thread one
        // call and no helper waits for a crowd of others on the lock.
        offered_.notify_one();
        offered_.notify_one();
        work->help();
        guard.lock();
        // Nothing of it is left to take, so no other helper need look at it.
        std::erase(works_, work);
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
        helpers.works_.push_back(&work_);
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
    std::erase(helpers.works_, &work_);
    guard.unlock();
    lookAgainAWhile([this] { return work_.helping_.load(std::memory_order_relaxed) == 0; });
    // Taken again, so that whatever the helpers did is seen here before the offer ends.
    guard.lock();
    helpers.left_.wait(guard, [this] { return work_.helping_ == 0; });
}

} // namespace kardovia
