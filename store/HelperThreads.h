#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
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
    std::size_t helping_ = 0; // the helpers inside help(), under the helpers' lock
};

// Threads kept for the life of the process that help whichever thread offers work, so that
// no offer pays for starting them: one for each core besides the offering thread's, started at
// the first offer, waiting on a condition between offers. The offering thread does its share
// of the work too, so that the work gets done where no helper comes: where no thread could be
// started, or in the child of a fork, which has none of them (as long as no offer was being
// made at the fork, which would leave the lock taken). At exit they are stopped and joined;
// one still inside an offer first finishes the parts it took.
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
    };

    HelperThreads(const HelperThreads&) = delete;
    HelperThreads& operator=(const HelperThreads&) = delete;
    ~HelperThreads();

  private:
    HelperThreads() = default;
    static HelperThreads& shared();
    void startOnce();
    void serve() noexcept;

    std::mutex lock_;
    std::condition_variable offered_; // work came, or the helpers are to stop
    std::condition_variable left_;    // a helper left a work
    std::deque<SharedWork*> works_;   // offered and not yet found done
    bool started_ = false;
    bool stopping_ = false;
    std::vector<std::jthread> threads_;
};

} // namespace kardovia
