#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace kardovia::script {

// Calls a function once a time has passed, on a thread of its own, unless it is destroyed
// first. A script that runs holds its thread, so no timer of that thread could fire meanwhile.
class Watchdog {
  public:
    Watchdog(std::chrono::milliseconds after, std::function<void()> fire);
    ~Watchdog(); // returns once the function has run or never will
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

  private:
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::jthread thread_; // last: it starts once the rest is made
};

} // namespace kardovia::script
