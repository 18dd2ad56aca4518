// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace kardovia {

// Work that any number of threads may share: each call of help() takes parts of it that no
// one has taken yet and does them, and returns once none is left to take.
class SharedWork {
  public:
    virtual void help() noexcept = 0;

  protected:
    SharedWork() = default;
    SharedWork(const SharedWork&) = delete;
    SharedWork& operator=(const SharedWork&) = delete;
    ~SharedWork() = default;

  private:
    friend class HelperThreads;
    // The helpers inside help(): changed under the helpers' lock, looked at without it by the
    // offering thread while it waits for them to leave.
    std::atomic<std::size_t> helping_{0};
    // The next work offered, under the helpers' lock: the offers wait in a list through the
    // works themselves, so that offering takes no memory and cannot fail.
    SharedWork* nextOffered_ = nullptr;
};

// Threads kept for the life of the process that help whichever thread offers work, so that
// no offer pays for starting them. There is at most one helper for each core besides the
// offering thread's; they start at the first offer and wait on a condition between offers.
// Every offered work gets done even where no helper comes, because the offering thread does
// its share too: where no thread could be started, once the helpers have stopped, and in the
// child of a fork, which has no helpers and makes no offer (a helper of the parent may have
// held the lock at the fork). The pool is never destroyed, since at exit other threads may
// still be offering work; at exit, or when the library is unloaded, only the helpers stop and
// are joined, in the process that started them, and a helper inside an offer stops only once
// the parts it took are done. A helper out of work, and a thread whose offer's helpers are
// still at it, look again for a moment before they wait: a load makes its offers in a few
// rounds in quick succession, and waking a waiting thread takes about as long as a round's
// work on a file of a few megabytes.
class HelperThreads {
  public:
    // An offer for as long as it lives: whatever helper is free may join in the work, and the
    // offer ends only once every helper that did has left it.
    class Offer {
      public:
        explicit Offer(SharedWork& work);
        Offer(const Offer&) = delete;
        Offer& operator=(const Offer&) = delete;
        ~Offer();

      private:
        SharedWork& work_;
        bool made_ = false; // false in the child of a fork
    };

    HelperThreads(const HelperThreads&) = delete;
    HelperThreads& operator=(const HelperThreads&) = delete;

  private:
    HelperThreads();
    static HelperThreads& shared();
    void startOnce() noexcept;
    void stop() noexcept;
    void serve() noexcept;
    void withdraw(SharedWork& work) noexcept;

    std::mutex lock_;
    std::condition_variable offered_;    // work came, or the helpers are to stop
    std::condition_variable left_;       // a helper left a work
    SharedWork* firstOffered_ = nullptr; // offered and not yet found done, oldest first
    std::atomic<std::size_t> offers_{0}; // offers made so far, for a helper looking for one
    bool started_ = false;
    bool stopping_ = false;
    const long process_; // the process the helpers belong to
    std::vector<std::jthread> threads_;
};

// Does `work(k)` once for every k below `count`, on the calling thread and on whatever helpers
// join it, and returns once all are done. `work` must not throw.
template <class Work> void shareOut(std::size_t count, const Work& work)
{
    class Parts final : public SharedWork {
      public:
        Parts(std::size_t count, const Work& work) : count_(count), work_(work) {}
        void help() noexcept override
        {
            for (std::size_t k = next_++; k < count_; k = next_++) {
                work_(k);
            }
        }

      private:
        const std::size_t count_;
        const Work& work_;
        std::atomic<std::size_t> next_{0};
    } parts(count, work);
    if (count > 1) {
        const HelperThreads::Offer offer(parts);
        parts.help();
    } else {
        parts.help();
    }
}

} // namespace kardovia
