// The monitor seam on Windows: a slim reader/writer lock, taken only
// exclusively, and a condition variable.
#include <windows.h>

#include <chrono>

#include "runner/platform/monitor.hpp"

namespace runner::platform {

struct Monitor::State {
  SRWLOCK lock = SRWLOCK_INIT;
  CONDITION_VARIABLE ready = CONDITION_VARIABLE_INIT;
};

Monitor::Monitor() : state_(std::make_unique<State>()) {}

Monitor::~Monitor() = default;

void Monitor::lock() noexcept { ::AcquireSRWLockExclusive(&state_->lock); }

void Monitor::unlock() noexcept { ::ReleaseSRWLockExclusive(&state_->lock); }

void Monitor::wait() noexcept {
  // Without a time limit the wait cannot fail.
  (void)::SleepConditionVariableSRW(&state_->ready, &state_->lock, INFINITE, 0);
}

bool Monitor::wait_until(std::chrono::steady_clock::time_point deadline) noexcept {
  using std::chrono::milliseconds;
  // The system counts whole milliseconds and may wake a little early: wait
  // again for what is left until the deadline has truly passed.
  for (;;) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return false;
    const auto rounded_up = std::chrono::ceil<milliseconds>(left).count();
    // INFINITE is the largest count; a longer wait is cut into several.
    const DWORD timeout = rounded_up < INFINITE ? static_cast<DWORD>(rounded_up) : INFINITE - 1;
    if (::SleepConditionVariableSRW(&state_->ready, &state_->lock, timeout, 0)) return true;
    // Any failure but the time running out is impossible for a lock this
    // thread holds; it too is answered by looking at the clock again.
  }
}

void Monitor::notify_one() noexcept { ::WakeConditionVariable(&state_->ready); }

}  // namespace runner::platform
