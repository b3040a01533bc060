#include <memory>
#include <mutex>
#include <vector>

#include "tests/platform/process.hpp"
#include "tests/platform/running_children.hpp"

namespace golden::platform {
namespace {

class RunningChildren {
 public:
  std::error_code start(const std::shared_ptr<RunningChild>& child,
                        const std::function<std::error_code()>& spawn) {
    const std::lock_guard lock(mutex_);
    if (ended_) return std::make_error_code(std::errc::operation_canceled);
    children_.reserve(children_.size() + 1);  // so that listing it cannot fail below
    if (std::error_code error = spawn()) return error;
    children_.push_back(child);
    return {};
  }

  void forget(const RunningChild& child) {
    const std::lock_guard lock(mutex_);
    std::erase_if(children_, [&child](const auto& listed) { return listed.get() == &child; });
  }

  // Keeps the lock: no child is forgotten and released, and none starts,
  // until the process ends.
  void end_all() noexcept {
    mutex_.lock();
    ended_ = true;
    for (const auto& child : children_) end_child(*child);
  }

  // After end_all, on its thread, which holds the lock until the children
  // are gone.
  void wait_all() noexcept {
    for (const auto& child : children_) wait_until_exited(*child);
    mutex_.unlock();
  }

 private:
  std::mutex mutex_;
  std::vector<std::shared_ptr<const RunningChild>> children_;
  bool ended_ = false;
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
