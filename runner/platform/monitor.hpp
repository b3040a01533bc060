// A lock with a condition that threads wait for under it: what a queue
// between threads needs. On Windows it is the system's slim lock and
// condition variable, which wait inside the process; the standard ones there
// wake each waiter through a kernel semaphore, a trip to the system per
// hand-over.
#pragma once

#include <chrono>
#include <memory>

namespace runner::platform {

class Monitor {
 public:
  Monitor();
  ~Monitor();
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;

  void lock() noexcept;
  void unlock() noexcept;

  // With the lock held: lets it go until notified, then takes it back. May
  // also return without a notification, so callers wait in a loop.
  void wait() noexcept;

  // The same, up to `deadline`: false when it passed first.
  bool wait_until(std::chrono::steady_clock::time_point deadline) noexcept;

  // Wakes one waiting thread, if any; the lock need not be held.
  void notify_one() noexcept;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace runner::platform
