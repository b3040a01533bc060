// Running one test: on a worker thread named after it, with its printing
// captured, its failure caught and reported, its time measured, its outcome
// judged, and its completion handed back to the run flow's thread over the
// completion queue. Also the run's default thread count.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "runner/outcome.hpp"
#include "runner/platform/monitor.hpp"
#include "runner/platform/thread.hpp"
#include "runner/runner.hpp"
#include "runner/settings.hpp"

namespace runner {

// TEST_THREADS when set (a bad value ends the process with status 101),
// else the number of logical processors, 1 when the system reports none.
std::size_t default_thread_count();

// A positive decimal count, one leading '+' allowed, nothing else beside the
// digits; nothing for zero, overflow or anything else.
std::optional<std::size_t> parse_thread_count(std::string_view text);

// The worker stack size: THREAD_MIN_STACK in bytes when it is all digits
// (one leading '+' allowed), else 2 MiB. Read once, on first use.
std::size_t worker_stack_size();

// The same rule for a given value of the variable (null: unset).
std::size_t stack_size_from(const char* value);

// The completions of started tests, from the workers to the run flow's
// thread. Held by shared ownership: workers abandoned by --fail-fast keep it
// alive until they have handed their completion over.
class CompletionQueue {
 public:
  // One completion with the link that queues it. Allocated before a test
  // starts, so that handing a completion over never allocates and never
  // fails.
  struct Node {
    FinishedCase finished;
    Node* next = nullptr;
  };

  CompletionQueue() = default;
  ~CompletionQueue();
  CompletionQueue(const CompletionQueue&) = delete;
  CompletionQueue& operator=(const CompletionQueue&) = delete;

  void push(std::unique_ptr<Node> node) noexcept;

  // Waits with no time limit for the next completion.
  FinishedCase pop();

  // Waits at most until `deadline`; nothing when it passed first.
  std::optional<FinishedCase> pop_until(std::chrono::steady_clock::time_point deadline);

 private:
  FinishedCase take_front();

  // Each test's completion passes through it: not a kernel object per
  // hand-over on Windows.
  platform::Monitor monitor_;
  Node* head_ = nullptr;
  Node* tail_ = nullptr;
};

// The settings that running one test reads.
struct CaseSettings {
  bool bench_mode = false;
  bool no_capture = false;
  std::optional<TimeSettings> time_settings;
  // Each test's time is measured: with time settings, and for the detailed
  // JUnit document.
  bool measure_time = false;
};

CaseSettings case_settings(const RunSettings& settings);

struct WorkerState;

// A test running on a worker thread of its own. Dropping a handle that was
// never joined leaves the thread running on its own (--fail-fast).
class CaseHandle {
 public:
  CaseHandle(CaseHandle&& other) noexcept;
  CaseHandle& operator=(CaseHandle&& other) noexcept;
  ~CaseHandle();

 private:
  friend std::optional<CaseHandle> run_case(const TestEntry&, std::size_t, bool,
                                            const CaseSettings&,
                                            const std::shared_ptr<CompletionQueue>&);
  friend void join_case(std::optional<CaseHandle>, FinishedCase&);

  CaseHandle(platform::NativeThread thread, std::shared_ptr<WorkerState> worker) noexcept;

  platform::NativeThread thread_;
  std::shared_ptr<WorkerState> worker_;
};

// Starts one test; its completion arrives on `queue`. A test that is
// `ignored` (as the selection decided, or forced) is finished at once: the
// entry's own ignore flag is not read. A benchmark under --bench is measured
// on the calling thread. Neither gives a handle. A test that the system
// refuses a thread for ("would block") runs on the calling thread, also
// without a handle; any other refusal ends the process. The entry must
// outlive the test's thread, which a run cut short leaves running: the
// suite's table, which lives until the process ends, does.
std::optional<CaseHandle> run_case(const TestEntry& entry, std::size_t id, bool ignored,
                                   const CaseSettings& settings,
                                   const std::shared_ptr<CompletionQueue>& queue);

// Ends the process for a worker thread that the system refused for another
// reason than "would block".
[[noreturn]] void stop_for_spawn_error(std::error_code error);

// Waits for the test's worker thread, if it has one, and fixes the final
// outcome of its completion.
void join_case(std::optional<CaseHandle> handle, FinishedCase& finished);

// An Ok outcome becomes "panicked after reporting success" when the worker
// thread itself failed after handing its completion over.
CaseOutcome after_thread_end(CaseOutcome outcome, bool thread_failed);

// The name failure reports give the calling thread: the test's name on a
// worker, "main" on the process's initial thread, "<unnamed>" elsewhere.
std::string_view current_thread_name();

}  // namespace runner
