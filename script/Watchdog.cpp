/*
 * Runs a callback on a thread of its own after a delay, unless destruction cancels the wait first.
 */
#include "script/Watchdog.h"

namespace kardovia::script {

Watchdog::Watchdog(std::chrono::milliseconds after, std::function<void()> fire)
    : thread_([this, after, fire = std::move(fire)](const std::stop_token& stop) {
          std::unique_lock lock(mutex_);
          // The predicate is never true, so a spurious wake goes back to waiting, and the stop
          // check tells a timeout from a cancelled wait.
          if (!wake_.wait_for(lock, stop, after, [] { return false; }) && !stop.stop_requested()) {
              fire();
          }
      })
{
}

Watchdog::~Watchdog()
{
    thread_.request_stop(); // wakes the wait through the stop token
    thread_.join();
}

} // namespace kardovia::script
