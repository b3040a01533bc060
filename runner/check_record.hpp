// The checks of one test that failed and let it go on: what runner::expect_*
// record instead of stopping the test, from its own thread and the threads
// it starts, until the test has ended.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/test_case.hpp"

namespace runner {

// What a test's failed checks come to when it ends.
struct RecordedChecks {
  // Every message in the order recorded, a blank line between two.
  std::string messages;
  // Where the first one was recorded, and the stack there when the failure
  // reports carry a trace.
  SourceLocation first;
  std::vector<void*> frames;
};

class CheckRecord {
 public:
  // Adds a failed check; false when the record is closed.
  bool add(std::string_view message, const SourceLocation& where);

  // Closes the record, refusing later checks, and gives what it holds:
  // nothing when no check failed.
  std::optional<RecordedChecks> close();

 private:
  std::mutex mutex_;
  bool closed_ = false;
  std::optional<RecordedChecks> checks_;
};

// While alive, makes `record` the calling thread's record (none when null);
// the previous one comes back when it ends. Scopes nest and must end in
// reverse order, on the thread that made them.
class CheckRecordScope {
 public:
  explicit CheckRecordScope(std::shared_ptr<CheckRecord> record) noexcept;
  ~CheckRecordScope();
  CheckRecordScope(const CheckRecordScope&) = delete;
  CheckRecordScope& operator=(const CheckRecordScope&) = delete;

 private:
  std::shared_ptr<CheckRecord> record_;
  const std::shared_ptr<CheckRecord>* previous_;
};

// The calling thread's record; null on a thread that runs no test.
CheckRecord* current_check_record() noexcept;

// The same, shared: what a thread started by the calling one inherits.
std::shared_ptr<CheckRecord> current_check_record_shared() noexcept;

}  // namespace runner
