// The functions that suites register with the runner to be called at a
// given moment (a run cut short, the end of a run): a short list kept for
// the process's life.
#pragma once

#include <array>
#include <cstddef>
#include <cstdlib>
#include <mutex>

namespace runner {

class HookList {
 public:
  // Constant-initialised, so that suites may register from their own
  // static initialisers.
  constexpr HookList() = default;
  HookList(const HookList&) = delete;
  HookList& operator=(const HookList&) = delete;

  void add(void (*hook)()) {
    const std::lock_guard lock(mutex());
    if (count_ == kMost) std::abort();  // a suite registering in a loop
    hooks_[count_++] = hook;
  }

  // Calls the hooks registered so far, in order, outside the lock, so that
  // a hook may register another (which is called next time).
  void call_all() const {
    std::array<void (*)(), kMost> hooks{};
    std::size_t count = 0;
    {
      const std::lock_guard lock(mutex());
      hooks = hooks_;
      count = count_;
    }
    for (std::size_t i = 0; i < count; ++i) hooks[i]();
  }

 private:
  static constexpr std::size_t kMost = 16;

  // One for every list, made on first use and never destroyed: std::mutex
  // has no constant initialiser with every standard library (winpthreads'
  // has none), and a list is used from static initialisers and exit
  // handlers.
  static std::mutex& mutex() {
    static auto* const lock = new std::mutex();
    return *lock;
  }

  std::array<void (*)(), kMost> hooks_{};
  std::size_t count_ = 0;
};

}  // namespace runner
