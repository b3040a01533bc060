#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "tests/platform/process.hpp"
#include "tests/platform/running_children.hpp"

namespace golden::platform {
namespace {

// Starters share `starting_`: tools start side by side (a spawn can take a
// while: the system returns only once the child runs its program). The
// ending takes it alone, so it waits for the spawns in flight and lists
// every child that started; `ended_` turns away the starters that come
// after, so that a steady stream of them cannot keep it waiting.
class RunningChildren {
 public:
  std::error_code start(const std::shared_ptr<RunningChild>& child,
                        const std::function<std::error_code()>& spawn) {
    const std::shared_lock starting(starting_);
    if (ended_.load()) return std::make_error_code(std::errc::operation_canceled);
    // Listed before it starts, so that listing it cannot fail once it runs;
    // the ending cannot look at the list before this starter is done.
    {
      const std::lock_guard lock(list_mutex_);
      children_.push_back(child);
    }
    std::error_code error = spawn();
    if (error) forget(*child);
    return error;
  }

  void forget(const RunningChild& child) {
    const std::lock_guard lock(list_mutex_);
    std::erase_if(children_, [&child](const auto& listed) { return listed.get() == &child; });
  }

  // Keeps both locks: no child is forgotten and released, and none starts,
  // until the process ends.
  void end_all() noexcept {
    ended_.store(true);
    starting_.lock();
    list_mutex_.lock();
    for (const auto& child : children_) end_child(*child);
  }

  // After end_all, on its thread, which holds the locks until the children
  // are gone.
  void wait_all() noexcept {
    for (const auto& child : children_) wait_until_exited(*child);
    list_mutex_.unlock();
    starting_.unlock();
  }

 private:
  std::shared_mutex starting_;
  std::atomic<bool> ended_ = false;
  std::mutex list_mutex_;
  std::vector<std::shared_ptr<const RunningChild>> children_;
};

RunningChildren& running_children() {
  // Never destroyed: an ending process may still need it from any thread.
  static RunningChildren* const instance = new RunningChildren();
  return *instance;
}

}  // namespace

std::error_code start_listed(const std::shared_ptr<RunningChild>& child,
                             const std::function<std::error_code()>& spawn) {
  return running_children().start(child, spawn);
}

void forget(const RunningChild& child) { running_children().forget(child); }

void end_running_children() noexcept {
  stop_running_children();
  wait_for_stopped_children();
}

void stop_running_children() noexcept { running_children().end_all(); }

void wait_for_stopped_children() noexcept { running_children().wait_all(); }

}  // namespace golden::platform
