#include "store/Aside.h"

#include "platform/Process.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace kardovia {

// The process's threads for work aside: one fewer than the cores, started as work first asks
// for them and kept until the process ends. Work is queued only for a thread that is parked or
// has just been started for it; otherwise it is done at once by whoever hands it out, so that
// work always has a thread that will do it, even while every thread is busy with someone
// else's. The child of a fork has none of these threads and never touches their lock (a thread
// of the parent may have held it): it does all its work itself.
class Workers {
  public:
    static Workers& instance()
    {
        static Workers workers;
        return workers;
    }

    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    ~Workers()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        threads_.clear(); // joins them
    }

    void hand(Aside::Task& task)
    {
        if (platform::processNumber() != process_ || !queue(task)) {
            task.work();
            task.work = nullptr;
        }
    }

    // Takes back the owner's work that no thread has taken, does it here, and waits for the rest.
    void finish(Aside& owner)
    {
        if (platform::processNumber() != process_) {
            return; // all of it was done as it was handed out
        }
        std::unique_lock lock(mutex_);
        std::vector<Aside::Task*> left;
        std::erase_if(queue_, [&](Aside::Task* task) {
            if (task->owner != &owner) {
                return false;
            }
            left.push_back(task);
            return true;
        });
        owner.unfinished_ -= left.size();
        lock.unlock();
        for (Aside::Task* task : left) {
            task->work();
        }
        lock.lock();
        done_.wait(lock, [&] { return owner.unfinished_ == 0; });
    }

  private:
    Workers() : most_(std::max(1U, std::thread::hardware_concurrency()) - 1), process_(platform::processNumber()) {}

    // Queues the task for a parked thread, or for one started for it; false when there is none.
    bool queue(Aside::Task& task)
    {
        std::unique_lock lock(mutex_);
        if (queue_.size() >= parked_) {
            if (threads_.size() == most_) {
                return false;
            }
            try {
                threads_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                return false;
            }
        }
        queue_.push_back(&task);
        ++task.owner->unfinished_;
        lock.unlock();
        wake_.notify_one();
        return true;
    }

    void work()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++parked_;
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            --parked_;
            if (queue_.empty()) {
                return;
            }
            Aside::Task* task = queue_.front();
            queue_.pop_front();
            lock.unlock();
            task->work();
            lock.lock();
            // The owner may go as soon as it sees its count reach 0, so nothing of it is
            // touched after the lock is let go.
            if (--task->owner->unfinished_ == 0) {
                done_.notify_all();
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_; // work is waiting, or the process ends
    std::condition_variable done_; // some owner's work is all done
    std::deque<Aside::Task*> queue_;
    std::size_t parked_ = 0;
    bool stopping_ = false;
    const std::size_t most_;
    const long process_; // the process the threads belong to
    std::vector<std::jthread> threads_;
};

Aside::~Aside()
{
    if (!tasks_.empty()) {
        Workers::instance().finish(*this);
    }
}

void Aside::run(std::function<void()> work)
{
    Task& task = tasks_.emplace_back(Task{std::move(work), this});
    Workers::instance().hand(task);
}

} // namespace kardovia
