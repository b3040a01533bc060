#include "runner/execution.hpp"

#include <limits>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "runner/bencher.hpp"
#include "runner/capture.hpp"
#include "runner/check_record.hpp"
#include "runner/cut_short.hpp"
#include "runner/failure_report.hpp"
#include "runner/io_error.hpp"
#include "runner/number_forms.hpp"
#include "runner/platform/backtrace.hpp"
#include "runner/platform/environment.hpp"
#include "runner/platform/exception_type.hpp"

namespace runner {

using std::chrono::nanoseconds;
using std::chrono::steady_clock;

// ---- Thread count and stack size ----

std::optional<std::size_t> parse_thread_count(std::string_view text) {
  const UnsignedNumber count = parse_unsigned(text, std::numeric_limits<std::size_t>::max());
  if (count.error || count.value == 0) return std::nullopt;
  return static_cast<std::size_t>(count.value);
}

std::size_t default_thread_count() {
  // A value that is not valid text counts as absent.
  if (const std::optional<std::string> value = platform::environment_text("TEST_THREADS")) {
    if (const auto count = parse_thread_count(*value)) return *count;
    fatal_stop("TEST_THREADS is `" + *value + "`, should be a positive integer.");
  }
  const unsigned processors = std::thread::hardware_concurrency();
  return processors == 0 ? 1 : processors;
}

std::size_t stack_size_from(const char* value) {
  constexpr std::size_t kDefault = 2 * 1024 * 1024;
  if (value == nullptr) return kDefault;
  const UnsignedNumber size = parse_unsigned(value, std::numeric_limits<std::size_t>::max());
  // Zero and tiny sizes are raised to the system's minimum when the thread
  // is started.
  return size.error ? kDefault : static_cast<std::size_t>(size.value);
}

std::size_t worker_stack_size() {
  static const std::size_t size = [] {
    const std::optional<std::string> value = platform::environment_text("THREAD_MIN_STACK");
    return stack_size_from(value ? value->c_str() : nullptr);
  }();
  return size;
}

// ---- Completion queue ----

CompletionQueue::~CompletionQueue() {
  // Completions nobody took: the run ended early under --fail-fast.
  while (head_ != nullptr) delete std::exchange(head_, head_->next);
}

void CompletionQueue::push(std::unique_ptr<Node> node) noexcept {
  Node* const raw = node.release();
  {
    const std::lock_guard lock(monitor_);
    if (tail_ == nullptr) {
      head_ = raw;
    } else {
      tail_->next = raw;
    }
    tail_ = raw;
  }
  monitor_.notify_one();
}

FinishedCase CompletionQueue::take_front() {
  const std::unique_ptr<Node> node(std::exchange(head_, head_->next));
  if (head_ == nullptr) tail_ = nullptr;
  return std::move(node->finished);
}

FinishedCase CompletionQueue::pop() {
  const std::lock_guard lock(monitor_);
  while (head_ == nullptr) monitor_.wait();
  return take_front();
}

std::optional<FinishedCase> CompletionQueue::pop_until(steady_clock::time_point deadline) {
  const std::lock_guard lock(monitor_);
  while (head_ == nullptr) {
    if (!monitor_.wait_until(deadline) && head_ == nullptr) return std::nullopt;
  }
  return take_front();
}

// ---- One test's run ----

// What one started test shares between run_case's handle and the thread
// that runs it. One allocation per test holds all of it, the capture buffer
// included.
struct WorkerState {
  // The table's own descriptor, which outlives the test.
  const TestCaseInfo* info = nullptr;
  EntryKind kind = EntryKind::Test;
  TestFn test_fn = nullptr;
  std::shared_ptr<TestCallable> test_callable;
  BenchFn bench_fn = nullptr;
  bool measure_bench = false;
  bool capture = false;
  std::optional<TimeSettings> time_settings;
  bool measure_time = false;
  std::shared_ptr<CompletionQueue> queue;
  // The completion being filled in; handed to the queue when done.
  std::unique_ptr<CompletionQueue::Node> node;
  CaptureBuffer output;
  // The test's failed expect_* checks; threads it starts record here too.
  CheckRecord checks;
  BenchFigures figures;
  platform::ThreadStart start;
  // The worker thread's own share, taken over by the thread when it starts.
  std::shared_ptr<WorkerState> self;
  // Set by the worker thread when what it did after handing its completion
  // over failed; read by join_case after the join.
  bool thread_failed = false;
  // From the test's start until its completion is handed over.
  std::optional<RunningTest> running;
};

namespace {

// The full name of the test the calling thread runs, or null; the system's
// copy of a thread name is cut short.
const std::string* worker_name() noexcept {
  return static_cast<const std::string*>(platform::thread_slot(platform::ThreadSlot::TestName));
}

void set_worker_name(const std::string* name) noexcept {
  platform::set_thread_slot(platform::ThreadSlot::TestName, name);
}

// Stops at the end of the test function's call, before any report is
// written, so that the report's cost is not the test's.
class CallClock {
 public:
  explicit CallClock(bool running) : running_(running) {
    if (running_) start_ = steady_clock::now();
  }
  void stop() {
    if (running_ && !stopped_) {
      end_ = steady_clock::now();
      stopped_ = true;
    }
  }
  std::optional<nanoseconds> elapsed() const {
    if (!running_ || !stopped_) return std::nullopt;
    return std::chrono::duration_cast<nanoseconds>(end_ - start_);
  }

 private:
  bool running_;
  bool stopped_ = false;
  steady_clock::time_point start_;
  steady_clock::time_point end_;
};

SourceLocation registered_location(const TestCaseInfo& info) {
  return {info.source_path.c_str(), info.start_line, info.start_col};
}

// The report is made of the message itself and handed over whole: a
// message can be hundreds of MiB, and a copy of it at any step would double
// the run's memory. Its trace is of `frames`, or of the reporting thread's
// stack when none were taken where the failure arose.
void report_failure(const SourceLocation& where, std::string message,
                    std::vector<void*> frames = {}) noexcept {
  try {
    if (frames.empty() && backtrace_mode() != BacktraceMode::Note) {
      frames = platform::capture_frames();
    }
    wrap_in_failure_report(message, current_thread_name(), platform::current_os_thread_id(), where,
                           frames);
    write_captured_or_stderr(std::move(message));
  } catch (...) {
    // Out of memory while reporting: the outcome still tells of the failure.
  }
}

// The failure's text as the test's ending carries it: only a should-panic
// test that expects a text reads it, so no other keeps a copy.
std::string payload_text(const TestCaseInfo& info, std::string_view text) {
  if (info.should_panic.kind != ShouldPanicKind::YesWithText) return {};
  return std::string(text);
}

// A failure as its report shows it.
struct RaisedFailure {
  SourceLocation where;
  std::string message;
  std::vector<void*> frames;  // empty: the reporting thread's stack
};

// A failure of a test whose checks failed before it: reported where the
// first check failed, so that the position belongs to the report's first
// message, with the checks' messages in front of its own.
RaisedFailure after_checks(std::optional<RecordedChecks> checks, const SourceLocation& where,
                           std::string message) {
  if (!checks) return {where, std::move(message), {}};
  checks->messages += "\n\n";
  // In front of the message in place: its storage may be a large report's.
  message.insert(0, checks->messages);
  return {checks->first, std::move(message), std::move(checks->frames)};
}

// A test function that returned: it passed unless checks failed while it
// ran or it gave back a failure message. Failed checks are reported, the
// message given back after theirs; a message given back alone is not.
TestEnding returned(const TestCaseInfo& info, std::optional<RecordedChecks> checks,
                    TestResult result) {
  using Kind = TestEnding::Kind;
  if (!checks) {
    if (result) return {Kind::FailedWithText, std::move(*result)};
    return {};
  }
  std::string message = std::move(checks->messages);
  if (result) {
    message += "\n\n";
    message += *result;
  }
  TestEnding ending{Kind::FailedWithText, payload_text(info, message)};
  report_failure(checks->first, std::move(message), std::move(checks->frames));
  return ending;
}

// Calls the test function and catches whatever it throws: a test's failure
// must never end the run. Failures that were thrown, and checks that failed,
// get a failure report; a failure message that the test returned does not.
TestEnding call_test(WorkerState& worker, const TestCaseInfo& info, CallClock& clock) {
  using Kind = TestEnding::Kind;
  try {
    if (worker.kind == EntryKind::Test) {
      TestResult result =
          worker.test_fn != nullptr ? worker.test_fn() : worker.test_callable->call();
      clock.stop();
      return returned(info, worker.checks.close(), std::move(result));
    }
    Bencher bencher(worker.measure_bench ? Bencher::Mode::Measure : Bencher::Mode::Once);
    worker.bench_fn(bencher);
    clock.stop();
    if (worker.measure_bench) worker.figures = bench_figures(bencher);
    return returned(info, worker.checks.close(), std::nullopt);
  } catch (TestFailure& failure) {
    clock.stop();
    RaisedFailure raised =
        after_checks(worker.checks.close(), failure.where(), failure.take_message());
    TestEnding ending{Kind::FailedWithText, payload_text(info, raised.message)};
    report_failure(raised.where, std::move(raised.message), std::move(raised.frames));
    return ending;
  } catch (const std::exception& error) {
    clock.stop();
    RaisedFailure raised =
        after_checks(worker.checks.close(), registered_location(info), error.what());
    TestEnding ending{Kind::FailedWithText, payload_text(info, raised.message)};
    report_failure(raised.where, std::move(raised.message), std::move(raised.frames));
    return ending;
  } catch (...) {
    // The unwinding of a thread that is ending (the test ended its own
    // thread) must go on; CompletionGuard hands the completion over.
    platform::rethrow_if_thread_exit();
    clock.stop();
    std::string type = platform::current_exception_type_name();
    RaisedFailure raised = after_checks(worker.checks.close(), registered_location(info),
                                        "thrown value of type `" + type + "`");
    report_failure(raised.where, std::move(raised.message), std::move(raised.frames));
    return {Kind::FailedWithOtherValue, std::move(type)};
  }
}

// Hands the completion over even when the test ends its thread instead of
// returning or throwing, so the run does not wait for it forever.
class CompletionGuard {
 public:
  explicit CompletionGuard(WorkerState& worker) : worker_(worker) {}
  ~CompletionGuard() {
    if (!worker_.node) return;
    set_worker_name(nullptr);
    FinishedCase& finished = worker_.node->finished;
    finished.outcome = CaseOutcome::failed_with("the test ended its thread before it returned");
    finished.output = worker_.output.take();
    worker_.running.reset();
    worker_.queue->push(std::move(worker_.node));
  }
  CompletionGuard(const CompletionGuard&) = delete;
  CompletionGuard& operator=(const CompletionGuard&) = delete;

 private:
  WorkerState& worker_;
};

// Runs the test with its printing captured and its time measured, judges
// how it ended, and hands the completion over: on whichever thread runs it.
void run_test(const std::shared_ptr<WorkerState>& state) {
  WorkerState& worker = *state;
  const CompletionGuard guard(worker);
  FinishedCase& finished = worker.node->finished;
  TestEnding ending;
  {
    // Aliasing the state: the buffer lives exactly as long as the state, and
    // threads the test starts keep both alive.
    const CaptureScope scope(worker.capture ? std::shared_ptr<CaptureBuffer>(state, &worker.output)
                                            : nullptr);
    const CheckRecordScope checks(std::shared_ptr<CheckRecord>(state, &worker.checks));
    CallClock clock(worker.measure_time && !worker.measure_bench);
    ending = call_test(worker, *worker.info, clock);
    finished.exec_time = clock.elapsed();
  }
  if (worker.measure_bench) {
    finished.outcome = ending.kind == TestEnding::Kind::Returned
                           ? CaseOutcome::benchmarked(worker.figures)
                           : CaseOutcome::failed();
  } else {
    finished.outcome =
        judge_outcome(*worker.info, ending, worker.time_settings, finished.exec_time);
  }
  finished.output = worker.output.take();
  // From here on the thread runs no test: a failure now is not the test's.
  set_worker_name(nullptr);
  worker.running.reset();
  worker.queue->push(std::move(worker.node));
}

void worker_main(void* context) {
  auto* raw = static_cast<WorkerState*>(context);
  const std::shared_ptr<WorkerState> state = std::move(raw->self);
  set_worker_name(&state->info->name);
  platform::set_current_thread_os_name(state->info->name);
  run_test(state);
  try {
    // Letting go of the queue may destroy it, with the completions that an
    // early end of the run left untaken.
    state->queue.reset();
  } catch (...) {
    state->thread_failed = true;
  }
}

}  // namespace

CaseHandle::CaseHandle(platform::NativeThread thread, std::shared_ptr<WorkerState> worker) noexcept
    : thread_(thread), worker_(std::move(worker)) {}

CaseHandle::CaseHandle(CaseHandle&& other) noexcept
    : thread_(std::exchange(other.thread_, {})), worker_(std::move(other.worker_)) {}

CaseHandle& CaseHandle::operator=(CaseHandle&& other) noexcept {
  if (this != &other) {
    platform::detach_thread(thread_);
    thread_ = std::exchange(other.thread_, {});
    worker_ = std::move(other.worker_);
  }
  return *this;
}

CaseHandle::~CaseHandle() { platform::detach_thread(thread_); }

void stop_for_spawn_error(std::error_code error) {
  fatal_stop("failed to spawn thread to run test: " + os_error_text(error));
}

CaseSettings case_settings(const RunSettings& settings) {
  return {settings.bench_mode, settings.no_capture, settings.time_settings,
          settings.time_settings.has_value() || settings.junit_detail};
}

std::optional<CaseHandle> run_case(const TestEntry& entry, std::size_t id, bool ignored,
                                   const CaseSettings& settings,
                                   const std::shared_ptr<CompletionQueue>& queue) {
  auto node = std::make_unique<CompletionQueue::Node>();
  node->finished.id = id;
  if (ignored) {
    node->finished.outcome = CaseOutcome::ignored();
    queue->push(std::move(node));
    return std::nullopt;
  }

  auto worker = std::make_shared<WorkerState>();
  worker->info = &entry.info;
  worker->kind = entry.kind;
  worker->test_fn = entry.test_fn;
  worker->test_callable = entry.test_callable;
  worker->bench_fn = entry.bench_fn;
  worker->measure_bench = settings.bench_mode && entry.kind == EntryKind::Bench;
  worker->capture = !settings.no_capture;
  worker->time_settings = settings.time_settings;
  worker->measure_time = settings.measure_time;
  worker->queue = queue;
  worker->node = std::move(node);
  // Marked here, on the run flow's thread, so that a test is known to run
  // from the moment the next one may start.
  worker->running.emplace(entry.info.name);
  if (worker->measure_bench) {
    run_test(worker);
    return std::nullopt;
  }

  worker->self = worker;
  worker->start = {worker_main, worker.get()};
  platform::NativeThread thread;
  const std::error_code error = platform::start_thread(thread, worker_stack_size(), worker->start);
  if (!error) return CaseHandle(thread, std::move(worker));
  worker->self.reset();
  if (error == std::errc::resource_unavailable_try_again) {
    run_test(worker);
    return std::nullopt;
  }
  stop_for_spawn_error(error);
}

CaseOutcome after_thread_end(CaseOutcome outcome, bool thread_failed) {
  if (thread_failed && outcome.kind == OutcomeKind::Ok) {
    return CaseOutcome::failed_with("panicked after reporting success");
  }
  return outcome;
}

void join_case(std::optional<CaseHandle> handle, FinishedCase& finished) {
  if (!handle) return;
  platform::join_thread(handle->thread_);
  finished.outcome = after_thread_end(std::move(finished.outcome), handle->worker_->thread_failed);
}

std::string_view current_thread_name() {
  if (const std::string* name = worker_name()) return *name;
  return platform::is_main_thread() ? "main" : "<unnamed>";
}

}  // namespace runner
