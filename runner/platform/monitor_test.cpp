#include "runner/platform/monitor.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace runner::platform {
namespace {

using namespace std::chrono_literals;
using std::chrono::steady_clock;

TEST(Monitor, ATimedWaitEndsNoEarlierThanItsDeadline) {
  Monitor monitor;
  // Past, now, and waits that are not whole milliseconds, which a system
  // counting milliseconds must round up rather than down.
  for (const steady_clock::duration wait :
       {steady_clock::duration(-1s), steady_clock::duration::zero(), steady_clock::duration(1500us),
        steady_clock::duration(20300us)}) {
    const std::lock_guard lock(monitor);
    const steady_clock::time_point deadline = steady_clock::now() + wait;
    // Nobody notifies; a wake-up that is not one may still end a wait.
    while (monitor.wait_until(deadline)) {
    }
    EXPECT_GE(steady_clock::now(), deadline) << wait.count();
  }
}

// Sets the flag under the lock and notifies, from another thread.
std::thread notify_later(Monitor& monitor, bool& ready) {
  return std::thread([&monitor, &ready] {
    std::this_thread::sleep_for(10ms);
    {
      const std::lock_guard lock(monitor);
      ready = true;
    }
    monitor.notify_one();
  });
}

TEST(Monitor, ANotificationWakesAWaiter) {
  Monitor monitor;
  bool ready = false;
  // Read through a call: the other thread sets it.
  const auto is_ready = [&ready] { return ready; };
  std::thread notifier = notify_later(monitor, ready);
  {
    const std::lock_guard lock(monitor);
    while (!is_ready()) monitor.wait();
  }
  notifier.join();

  // A timed wait ends with the notification, long before its deadline.
  ready = false;
  const steady_clock::time_point deadline = steady_clock::now() + 1h;
  notifier = notify_later(monitor, ready);
  bool woken = true;
  {
    const std::lock_guard lock(monitor);
    while (!is_ready() && woken) woken = monitor.wait_until(deadline);
  }
  notifier.join();
  EXPECT_TRUE(woken);
  EXPECT_TRUE(ready);
}

}  // namespace
}  // namespace runner::platform
