/*
 * Gathers the failed checks of one test under a mutex until close() takes them out and refuses
 * later ones. A scope puts the address of its own shared_ptr in a slot of the thread, lookups read
 * that slot, and the scope's end puts the previous address back.
 */
#include "runner/check_record.hpp"

#include <utility>

#include "runner/failure_report.hpp"
#include "runner/platform/backtrace.hpp"
#include "runner/platform/thread.hpp"

namespace runner {
namespace {

// The calling thread's innermost scope's record, as for the capture.
const std::shared_ptr<CheckRecord>* current_record() noexcept {
  return static_cast<const std::shared_ptr<CheckRecord>*>(
      platform::thread_slot(platform::ThreadSlot::CheckRecord));
}

}  // namespace

bool CheckRecord::add(std::string_view message, const SourceLocation& where) {
  std::vector<void*> frames;
  // Only a hint, since the lock is released again: two threads may both see no checks and capture
  // frames. The second lock decides whose become the report's; the other thread adds its message
  // alone.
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
  // Leaves no checks behind, so a second close() gives nothing.
  return std::exchange(checks_, std::nullopt);
}

CheckRecordScope::CheckRecordScope(std::shared_ptr<CheckRecord> record) noexcept
    : record_(std::move(record)), previous_(current_record()) {
  platform::set_thread_slot(platform::ThreadSlot::CheckRecord, &record_);
}

CheckRecordScope::~CheckRecordScope() {
  platform::set_thread_slot(platform::ThreadSlot::CheckRecord, previous_);
}

CheckRecord* current_check_record() noexcept {
  const std::shared_ptr<CheckRecord>* record = current_record();
  return record != nullptr ? record->get() : nullptr;
}

std::shared_ptr<CheckRecord> current_check_record_shared() noexcept {
  const std::shared_ptr<CheckRecord>* record = current_record();
  // Needs no mark as the capture buffer does: add() takes the mutex every time.
  return record != nullptr ? *record : nullptr;
}

}  // namespace runner
