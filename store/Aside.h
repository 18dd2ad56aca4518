#pragma once

#include <cstddef>
#include <deque>
#include <functional>

namespace kardovia {

// Work done on other threads, all of it finished when this goes. The threads are the
// process's own, kept from one use to the next and parked while there is nothing to do, so
// that a load or a save of a few megabytes does not pay for starting a dozen threads. Work
// that no thread has taken when this goes, because none was free or none could be started,
// is done on the calling thread then: nothing waits for a thread that never comes, and
// nothing fails for the want of one. Work must not throw.
class Aside {
  public:
    Aside() = default;
    Aside(const Aside&) = delete;
    Aside& operator=(const Aside&) = delete;
    ~Aside();

    void run(std::function<void()> work);

    // One piece of work handed out, with whose it is.
    struct Task {
        std::function<void()> work;
        Aside* owner = nullptr;
    };

  private:
    friend class Workers;

    std::deque<Task> tasks_;     // a deque, so that a task stays where it is while more are added
    std::size_t unfinished_ = 0; // handed out and not done yet; guarded by the workers' lock
};

} // namespace kardovia
