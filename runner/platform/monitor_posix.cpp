// The monitor seam on POSIX systems: the standard lock and condition.
#include <condition_variable>
#include <mutex>

#include "runner/platform/monitor.hpp"

namespace runner::platform {

struct Monitor::State {
  std::mutex mutex;
  std::condition_variable ready;
};

Monitor::Monitor() : state_(std::make_unique<State>()) {}

Monitor::~Monitor() = default;

void Monitor::lock() noexcept { state_->mutex.lock(); }

void Monitor::unlock() noexcept { state_->mutex.unlock(); }

void Monitor::wait() noexcept {
  // The caller holds the lock, and holds it again when this returns.
  std::unique_lock lock(state_->mutex, std::adopt_lock);
  state_->ready.wait(lock);
  (void)lock.release();
}

bool Monitor::wait_until(std::chrono::steady_clock::time_point deadline) noexcept {
  std::unique_lock lock(state_->mutex, std::adopt_lock);
  const std::cv_status status = state_->ready.wait_until(lock, deadline);
  (void)lock.release();
  return status == std::cv_status::no_timeout;
}

void Monitor::notify_one() noexcept { state_->ready.notify_one(); }

}  // namespace runner::platform
