#include "runner/check_record.hpp"

#include <utility>

#include "runner/failure_report.hpp"
#include "runner/platform/backtrace.hpp"

namespace runner {
namespace {

// A plain pointer to the innermost scope's record, as for the capture.
thread_local const std::shared_ptr<CheckRecord>* current_record = nullptr;

}  // namespace

bool CheckRecord::add(std::string_view message, const SourceLocation& where) {
  std::vector<void*> frames;
  const bool first = [this] {
    const std::lock_guard lock(mutex_);
    return !checks_.has_value();
  }();
  // Taken outside the lock, and only for what may become the report.
  if (first && backtrace_mode() != BacktraceMode::Note) frames = platform::capture_frames();
  const std::lock_guard lock(mutex_);
  if (closed_) return false;
  if (!checks_) {
    checks_.emplace(RecordedChecks{std::string(message), where, std::move(frames)});
    return true;
  }
  checks_->messages += "\n\n";
  checks_->messages += message;
  return true;
}

std::optional<RecordedChecks> CheckRecord::close() {
  const std::lock_guard lock(mutex_);
  closed_ = true;
  return std::exchange(checks_, std::nullopt);
}

CheckRecordScope::CheckRecordScope(std::shared_ptr<CheckRecord> record) noexcept
    : record_(std::move(record)), previous_(current_record) {
  current_record = &record_;
}

CheckRecordScope::~CheckRecordScope() { current_record = previous_; }

CheckRecord* current_check_record() noexcept {
  return current_record != nullptr ? current_record->get() : nullptr;
}

std::shared_ptr<CheckRecord> current_check_record_shared() noexcept {
  return current_record != nullptr ? *current_record : nullptr;
}

}  // namespace runner
