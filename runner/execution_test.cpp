/*
 * Runs small hand-made test entries through run_case and checks the outcome, output, time and
 * thread that come back. Many cases go through run_one, which starts an entry on a fresh queue,
 * takes its completion and then joins its thread. The bodies are plain functions that cannot
 * capture locals, so they pass what they saw through globals, which the case reads after the
 * completion has arrived. Cases that end the process, or need a setting that is read once per
 * process, run as death tests in a child and answer with its exit status.
 */
#include "runner/execution.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "runner/failure_report.hpp"
#include "runner/platform/exception_type.hpp"
#include "runner/platform/testing.hpp"
#include "runner/platform/thread.hpp"
#include "runner/text.hpp"
#include "runner/time_limits_testing.hpp"
#include "test_aids/scoped_variable.hpp"

namespace runner {
namespace {

using namespace std::chrono_literals;
using test_aids::ScopedVariable;
using testing::enforced_limits;

// A late thread failure can only spoil a pass. An outcome that is already failed or ignored keeps
// its kind and its message, so the first cause is the one that is shown.
TEST(AfterThreadEnd, TurnsOnlyOkIntoAFailure) {
  EXPECT_EQ(after_thread_end(CaseOutcome::ok(), false).kind, OutcomeKind::Ok);
  const CaseOutcome late = after_thread_end(CaseOutcome::ok(), true);
  EXPECT_EQ(late.kind, OutcomeKind::FailedWithMessage);
  EXPECT_EQ(late.message, "panicked after reporting success");
  EXPECT_EQ(after_thread_end(CaseOutcome::failed(), true).kind, OutcomeKind::Failed);
  EXPECT_EQ(after_thread_end(CaseOutcome::ignored(), true).kind, OutcomeKind::Ignored);
  EXPECT_EQ(after_thread_end(CaseOutcome::failed_with("m"), true).message, "m");
}

// ---- Thread count and stack size ----

TEST(ParseThreadCount, AcceptsOnlyPositiveDecimals) {
  EXPECT_EQ(parse_thread_count("3"), 3u);
  EXPECT_EQ(parse_thread_count("+3"), 3u);
  EXPECT_EQ(parse_thread_count("0012"), 12u);
  // The largest 64-bit value, 2^64 - 1, still parses; one more, in the list below, overflows and
  // gives nothing. This expects a std::size_t of 64 bits.
  EXPECT_EQ(parse_thread_count("18446744073709551615"), 18446744073709551615u);
  for (const char* bad : {"0", "", "+", " 3", "3 ", "-3", "++3", "three", "3x",
                          "18446744073709551616", "99999999999999999999999"}) {
    EXPECT_EQ(parse_thread_count(bad), std::nullopt) << '"' << bad << '"';
  }
}

TEST(DefaultThreadCount, ReadsTestThreads) {
  {
    const ScopedVariable threads("TEST_THREADS", "+3");
    EXPECT_EQ(default_thread_count(), 3u);
  }
  // With the variable unset the count falls through to the processors. An empty value would not
  // do: it is set, fails to parse and ends the process.
  const ScopedVariable threads("TEST_THREADS", std::nullopt);
  const unsigned processors = std::thread::hardware_concurrency();
  // hardware_concurrency may give 0 when the number is not known, and a run needs at least one
  // thread.
  EXPECT_EQ(default_thread_count(), processors == 0 ? 1u : processors);
}

TEST(DefaultThreadCountDeathTest, StopsOnABadValue) {
  for (const char* bad : {"0", "", " 3", "3 ", "-3", "three", "99999999999999999999999"}) {
    // An empty value cannot be set where the environment holds only text.
    if (*bad == '\0' && platform::testing::why_environment_holds_only_text()) continue;
    // The variable is set inside the statement, so only the child process sees the bad value. The
    // value goes into the expected pattern unescaped: one with a special character, such as "++3",
    // would have to be escaped before it could join the list. The \w+ stands for the thread's id
    // and the .* for the source position.
    EXPECT_EXIT(
        {
          platform::testing::set_environment_variable("TEST_THREADS", bad);
          default_thread_count();
        },
        ::testing::ExitedWithCode(101),
        "\nthread 'main' \\(\\w+\\) panicked at .*:\nTEST_THREADS is `" + std::string(bad) +
            "`, should be a positive integer.\n")
        << '"' << bad << '"';
  }
}

TEST(StackSize, TakesDigitsOrTheDefault) {
  constexpr std::size_t kDefault = 2 * 1024 * 1024;
  EXPECT_EQ(stack_size_from(nullptr), kDefault);
  EXPECT_EQ(stack_size_from("65536"), 65536u);
  EXPECT_EQ(stack_size_from("+65536"), 65536u);
  // Unlike a thread count, zero is a valid number here and is passed on; it is raised to the
  // system's minimum when a thread is started.
  EXPECT_EQ(stack_size_from("0"), 0u);
  // A bad size falls back to the default without a word, where a bad TEST_THREADS ends the
  // process.
  for (const char* bad : {"", "+", "-1", " 1", "1 ", "1k", "99999999999999999999999"}) {
    EXPECT_EQ(stack_size_from(bad), kDefault) << '"' << bad << '"';
  }
}

// ---- run_case and join_case ----

struct Ran {
  // The completion after join_case, so its outcome is the final one.
  FinishedCase finished;
  // False when the test ran on the calling thread: a measured benchmark, or a test that was
  // refused a thread.
  bool had_handle = false;
};

// The worker keeps a pointer into `entry`, not a copy. Callers may still pass a temporary, because
// join_case waits for the thread before this returns and the temporary lives until the end of the
// caller's full expression.
Ran run_one(const TestEntry& entry, const RunSettings& settings = {}) {
  const auto queue = std::make_shared<CompletionQueue>();
  std::optional<CaseHandle> handle = run_case(entry, 7, false, case_settings(settings), queue);
  Ran ran;
  ran.had_handle = handle.has_value();
  // Taken before the join, as join_case corrects the outcome of a completion that has already
  // arrived.
  ran.finished = queue->pop();
  join_case(std::move(handle), ran.finished);
  return ran;
}

// The position 21:4 in tests/sample.cpp is the registered one. Reports show it for thrown values
// that carry no position of their own.
TestEntry test_entry_of(std::string name, TestFn fn) {
  TestEntry entry;
  entry.info.name = std::move(name);
  entry.info.source_path = "tests/sample.cpp";
  entry.info.start_line = 21;
  entry.info.start_col = 4;
  entry.test_fn = fn;
  return entry;
}

std::uint64_t os_tid() { return platform::current_os_thread_id(); }

// What a test body saw of its own thread.
std::atomic<std::uint64_t> seen_tid{0};
// A plain string is enough: the worker's push and the case's pop lock the same monitor, so the
// write is complete and visible before the case reads it.
std::string seen_name;     // written by the test thread before its completion
std::string seen_os_name;  // likewise

constexpr std::string_view kNote =
    "note: run with `BACKTRACE_MODE=1` environment variable to display a backtrace\n";

// The first failure report of the process ends with the note; later ones do
// not. Unit tests may run in one process or one each, so either is right.
std::string without_note(std::string_view captured) {
  std::string output(captured);
  // The size is compared first because the subtraction is unsigned: for output shorter than the
  // note it would wrap to a huge position, and compare would throw.
  if (output.size() >= kNote.size() &&
      output.compare(output.size() - kNote.size(), kNote.size(), kNote) == 0) {
    output.resize(output.size() - kNote.size());
  }
  return output;
}

// Alternates between the two streams, so that the captured text shows whether their order was
// kept. The thread's id is stored first because the expected report has to name it.
TestResult print_then_fail() {
  seen_tid = os_tid();
  print_out("to stdout\n");
  print_err("to stderr\n");
  print_out("again stdout\n");
  fail("it broke\non two lines", SourceLocation{"tests/where.cpp", 12, 5});
}

TEST(RunCase, CapturesPrintingAndTheFailureReport) {
  const Ran ran = run_one(test_entry_of("capture_on_test", print_then_fail));
  EXPECT_TRUE(ran.had_handle);
  EXPECT_EQ(ran.finished.id, 7u);
  EXPECT_EQ(ran.finished.outcome.kind, OutcomeKind::Failed);
  EXPECT_EQ(ran.finished.exec_time, std::nullopt);
  // Both streams go into one buffer, so the lines stand in the order they were printed. The report
  // follows them, as it is written only once the failure has been caught.
  EXPECT_EQ(without_note(ran.finished.output.view()),
            "to stdout\nto stderr\nagain stdout\n"
            "\nthread 'capture_on_test' (" +
                std::to_string(seen_tid) + ") panicked at " +
                with_native_separators("tests/where.cpp") +
                ":12:5:\n"
                "it broke\non two lines\n");
}

constexpr std::size_t kLargeMessage = std::size_t{8} << 20;

// Where the test's large message was when it failed with it.
std::atomic<const char*> large_message_storage{nullptr};

TestResult fail_with_large_message() {
  seen_tid = os_tid();
  std::string message = failure_message_buffer(kLargeMessage);
  message.append(kLargeMessage, 'x');
  // Read after the append, which might move the storage, and before the move below, which hands
  // the same heap block on. A string of this length is not held inside the string object, so the
  // address stays the same for as long as nobody copies the text.
  large_message_storage = message.data();
  fail(std::move(message), SourceLocation{"tests/large.cpp", 3, 7});
}

TEST(RunCase, ALargeMessageBecomesTheCapturedReportWithoutACopy) {
  if (backtrace_mode() != BacktraceMode::Note) {
    GTEST_SKIP() << "a trace need not fit in the room left for the report";
  }
  const Ran ran = run_one(test_entry_of("large_failure", fail_with_large_message));
  EXPECT_EQ(ran.finished.outcome.kind, OutcomeKind::Failed);
  // A copy at any step from fail() to the completion would hold the report
  // elsewhere: the message's own storage is the captured output.
  EXPECT_EQ(ran.finished.output.view().data(), large_message_storage.load());
  EXPECT_EQ(without_note(ran.finished.output.view()),
            "\nthread 'large_failure' (" + std::to_string(seen_tid) + ") panicked at " +
                with_native_separators("tests/large.cpp") + ":3:7:\n" +
                std::string(kLargeMessage, 'x') + "\n");
}

TEST(RunCase, WithoutCapturePrintsToTheConsole) {
  RunSettings settings;
  settings.no_capture = true;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const Ran ran = run_one(test_entry_of("capture_off_test", print_then_fail), settings);
  // Fetched after run_one has joined the worker, so nothing is still being written to the two
  // streams.
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(ran.finished.outcome.kind, OutcomeKind::Failed);
  // The completion carries no text here: with no buffer in place, the prints and the report went
  // straight to the process's streams.
  EXPECT_EQ(ran.finished.output, "");
  EXPECT_EQ(out, "to stdout\nagain stdout\n");
  EXPECT_EQ(without_note(err), "to stderr\n\nthread 'capture_off_test' (" +
                                   std::to_string(seen_tid) + ") panicked at " +
                                   with_native_separators("tests/where.cpp") +
                                   ":12:5:\n"
                                   "it broke\non two lines\n");
}

TestResult note_names() {
  // Copied, as the view points into the entry's name, and the entry may be a temporary that is
  // gone when the case compares.
  seen_name = std::string(current_thread_name());
  seen_os_name = platform::testing::current_thread_os_name();
  seen_tid = os_tid();
  return std::nullopt;
}

TEST(RunCase, NamesTheWorkerThreadAfterTheTest) {
  const std::string name = "a_rather_long_test_name_beyond_fifteen_bytes";
  const Ran ran = run_one(test_entry_of(name, note_names));
  EXPECT_EQ(ran.finished.outcome.kind, OutcomeKind::Ok);
  EXPECT_EQ(seen_name, name);
  // The system's name is cut to the platform's limit, while the runner's own name above keeps its
  // 44 bytes. Where the limit is longer than the name, substr gives the whole name and the check
  // still holds.
  EXPECT_EQ(seen_os_name, name.substr(0, platform::kMaxOsThreadName));
  EXPECT_NE(seen_tid, os_tid());
  // The name belongs to the worker's own thread slot, so the calling thread is still the unnamed
  // initial one.
  EXPECT_EQ(current_thread_name(), "main");
}

TEST(RunCase, CutsTheSystemsNameAtACharacterBoundary) {
  // 14 ASCII bytes and a two-byte character: the cut at 15 bytes would
  // split it, so the system's name keeps 14.
  const Ran ran = run_one(test_entry_of("abcdefghijklmn\xC3\xA9xyz", note_names));
  EXPECT_EQ(ran.finished.outcome.kind, OutcomeKind::Ok);
  // The escape \xA9 ends at the x, which is not a hex digit. A letter from a to f in its place
  // would be read as part of the escape.
  EXPECT_EQ(seen_name, "abcdefghijklmn\xC3\xA9xyz");
  EXPECT_EQ(seen_os_name, "abcdefghijklmn");
}

// Other cases run count_call as well, so a case that reads the count sets it to zero first.
std::atomic<int> calls{0};

TestResult count_call() {
  ++calls;
  return std::nullopt;
}

TEST(RunCase, IgnoredTestsFinishAtOnceWithoutAThread) {
  TestEntry ignored = test_entry_of("ignored_test", count_call);
  ignored.info.ignore = true;
  RunSettings timed;
  timed.time_settings = enforced_limits(false);
  calls = 0;
  // Ignored as the selection decided, and forced whatever the row says.
  for (const TestEntry& entry : {ignored, test_entry_of("forced", count_call)}) {
    const auto queue = std::make_shared<CompletionQueue>();
    // Called directly because run_one always passes false for `ignored`, and that argument is what
    // this case is about.
    const std::optional<CaseHandle> handle = run_case(entry, 3, true, case_settings(timed), queue);
    EXPECT_FALSE(handle.has_value());
    // Already on the queue when run_case returns.
    const std::optional<FinishedCase> finished = queue->pop_until(std::chrono::steady_clock::now());
    // pop_until looks at the queue before it waits, so a deadline that has already passed still
    // yields a waiting completion. The assertion stops the case before an empty optional would be
    // dereferenced.
    ASSERT_TRUE(finished.has_value());
    EXPECT_EQ(finished->outcome.kind, OutcomeKind::Ignored);
    // Empty in spite of the time settings: an ignored entry is finished before any clock is made.
    EXPECT_EQ(finished->exec_time, std::nullopt);
    EXPECT_EQ(finished->output, "");
    EXPECT_EQ(finished->id, 3u);
  }
  EXPECT_EQ(calls, 0);
  // The decision alone counts: a row marked ignored runs when the ignored
  // mode includes it.
  EXPECT_EQ(run_one(ignored, timed).finished.outcome.kind, OutcomeKind::Ok);
  EXPECT_EQ(calls, 1);
}

TEST(RunCase, MeasuresTimeWithTimeSettingsOrForTheDetailedJunitDocument) {
  RunSettings timed;
  timed.time_settings = enforced_limits(false);
  RunSettings detailed;
  detailed.junit_detail = true;
  for (const RunSettings& settings : {timed, detailed}) {
    const Ran with = run_one(test_entry_of("timed", count_call), settings);
    ASSERT_TRUE(with.finished.exec_time.has_value());
    // Zero is allowed, since a body this short may finish within one tick of the clock.
    EXPECT_GE(with.finished.exec_time->count(), 0);
    EXPECT_EQ(with.finished.outcome.kind, OutcomeKind::Ok);
  }
  EXPECT_EQ(run_one(test_entry_of("untimed", count_call)).finished.exec_time, std::nullopt);
}

// Each thread is joined before its parent prints again or returns. That fixes the order of the
// lines, and it keeps a late print from arriving after the output has been taken.
TestResult spawn_printers() {
  print_out("parent\n");
  std::thread child = spawn_thread([] {
    print_out("child\n");
    std::thread grandchild = spawn_thread([] { print_err("grandchild\n"); });
    grandchild.join();
  });
  child.join();
  print_out("parent again\n");
  return std::nullopt;
}

TEST(RunCase, ThreadsStartedByTheTestInheritItsCapture) {
  const Ran ran = run_one(test_entry_of("spawner", spawn_printers));
  EXPECT_EQ(ran.finished.outcome.kind, OutcomeKind::Ok);
  EXPECT_EQ(ran.finished.output, "parent\nchild\ngrandchild\nparent again\n");
}

// Its qualified name, the anonymous namespace included, is part of an expected report below, so
// renaming or moving it changes that text.
struct Custom {
  int code;
};

TestResult throw_int() { throw 42; }
TestResult throw_custom() { throw Custom{1}; }
TestResult throw_string() { throw std::string("a thrown string"); }
TestResult throw_runtime_error() { throw std::runtime_error("runtime trouble"); }
TestResult return_message() { return "returned trouble"; }
int three() { return 3; }
// The nonzero result comes back as a returned failure message and is not thrown, which is why its
// row below expects no report.
TestResult return_nonzero() { return test_entry<three>(); }

// Only the runner's own failure and standard exceptions carry text; a thrown
// string is a value like any other.
std::string platform_string_type() {
  // The full name of std::string differs between standard libraries, so it is asked for rather
  // than written out. The question has to be put inside the handler, where the exception is the
  // current one.
  try {
    throw std::string();
  } catch (...) {
    return platform::current_exception_type_name();
  }
}

struct ThrowRow {
  const char* name;
  TestFn fn;
  std::string report;  // the failure report's message line, empty for none
};

TEST(RunCase, AnythingThrownFailsOnlyTheTest) {
  const std::vector<ThrowRow> rows = {
      {"throws_int", throw_int, "thrown value of type `int`"},
      {"throws_custom", throw_custom,
       "thrown value of type `runner::(anonymous namespace)::Custom`"},
      {"throws_string", throw_string, "thrown value of type `" + platform_string_type() + "`"},
      {"throws_runtime_error", throw_runtime_error, "runtime trouble"},
      {"returns_message", return_message, ""},
      {"returns_nonzero", return_nonzero, ""},
  };
  for (const ThrowRow& row : rows) {
    const Ran ran = run_one(test_entry_of(row.name, row.fn));
    EXPECT_EQ(ran.finished.outcome.kind, OutcomeKind::Failed) << row.name;
    if (row.report.empty()) {
      EXPECT_EQ(ran.finished.output, "") << row.name << ": a returned failure has no report";
    } else {
      // Thrown values other than the runner's own failure are placed at the
      // test's registered position.
      const std::string expected_tail = ") panicked at " +
                                        with_native_separators("tests/sample.cpp") + ":21:4:\n" +
                                        row.report + "\n";
      // These bodies do not record their thread's id, so the report is compared in two parts,
      // before and after the id.
      const std::string output = without_note(ran.finished.output.view());
      EXPECT_TRUE(output.starts_with("\nthread '" + std::string(row.name) + "' ("))
          << row.name << ":\n"
          << output;
      EXPECT_TRUE(output.ends_with(expected_tail)) << row.name << ":\n" << output;
    }
  }
}

TEST(RunCase, JudgesThrownAndReturnedPayloadsAgainstTheExpectedText) {
  struct Row {
    TestFn fn;
    const char* expected_text;
    OutcomeKind kind;
    std::string message;
  };
  // A thrown or returned text passes when it contains the expected one: "trouble" is found in
  // "runtime trouble", and "on two" in the second line of a longer message. The thrown int has no
  // text to search, so it fails with its type named, even though the test did throw.
  const std::vector<Row> rows = {
      {throw_runtime_error, "trouble", OutcomeKind::Ok, ""},
      {return_message, "returned", OutcomeKind::Ok, ""},
      {print_then_fail, "on two", OutcomeKind::Ok, ""},
      {throw_int, "trouble", OutcomeKind::FailedWithMessage,
       "expected panic with string value,\n found non-string value: `int`\n"
       "     expected substring: \"trouble\""},
      {return_message, "nowhere", OutcomeKind::FailedWithMessage,
       "panic did not contain expected string\n      panic message: \"returned trouble\"\n"
       " expected substring: \"nowhere\""},
  };
  for (const Row& row : rows) {
    TestEntry entry = test_entry_of("should_panic_with_text", row.fn);
    entry.info.should_panic = {ShouldPanicKind::YesWithText, row.expected_text};
    const CaseOutcome outcome = run_one(entry).finished.outcome;
    EXPECT_EQ(outcome.kind, row.kind) << row.expected_text;
    EXPECT_EQ(outcome.message, row.message) << row.expected_text;
  }
}

TestResult end_own_thread() {
  print_out("before the end\n");
  platform::testing::end_current_thread();
}

// The body neither returns nor throws an ordinary exception. The completion is handed over by
// CompletionGuard's destructor as the thread unwinds; without it, the pop in run_one would wait
// forever.
TEST(RunCase, ATestThatEndsItsThreadStillCompletes) {
  if (const char* why = platform::testing::why_threads_cannot_end_themselves()) GTEST_SKIP() << why;
  const Ran ran = run_one(test_entry_of("ends_thread", end_own_thread));
  EXPECT_EQ(ran.finished.outcome.kind, OutcomeKind::FailedWithMessage);
  EXPECT_EQ(ran.finished.outcome.message, "the test ended its thread before it returned");
  EXPECT_EQ(ran.finished.output, "before the end\n");
}

std::atomic<bool> release_worker{false};

TestResult wait_for_release() {
  while (!release_worker) std::this_thread::sleep_for(1ms);
  return std::nullopt;
}

TEST(RunCase, AnAbandonedWorkerKeepsTheQueueUntilItHasHandedOver) {
  release_worker = false;
  auto queue = std::make_shared<CompletionQueue>();
  // A weak pointer does not keep the queue alive, so it tells when the last owner has let go.
  const std::weak_ptr<CompletionQueue> watch = queue;
  {
    // Dropped unjoined, as when --fail-fast ends the run early. The entry
    // outlives the worker, as a suite's table does.
    static const TestEntry abandoned = test_entry_of("abandoned", wait_for_release);
    const std::optional<CaseHandle> handle = run_case(abandoned, 0, false, CaseSettings{}, queue);
    ASSERT_TRUE(handle.has_value());
  }
  // Drops this thread's share. The worker is still held in wait_for_release, so its own share must
  // be the one that keeps the queue alive.
  queue.reset();
  EXPECT_FALSE(watch.expired());
  // Once released, the worker pushes its completion and drops the queue, which then deletes that
  // untaken completion. A worker that kept its share would show as a hang in the loop below, not
  // as a failed check.
  release_worker = true;
  while (!watch.expired()) std::this_thread::sleep_for(1ms);
}

TEST(CompletionQueue, DeliversInArrivalOrderFromManyThreads) {
  const auto queue = std::make_shared<CompletionQueue>();
  // Nothing has been pushed yet, so the wait runs into its deadline and gives nothing.
  EXPECT_EQ(queue->pop_until(std::chrono::steady_clock::now() + 1ms), std::nullopt);
  constexpr std::size_t kProducers = 4;
  constexpr std::size_t kEach = 100;
  std::vector<std::thread> producers;
  producers.reserve(kProducers);
  for (std::size_t p = 0; p < kProducers; ++p) {
    // `p` is captured by value because the loop goes on changing it; the queue may be captured by
    // reference, as the producers are joined before it goes out of scope.
    producers.emplace_back([&queue, p] {
      for (std::size_t i = 0; i < kEach; ++i) {
        auto node = std::make_unique<CompletionQueue::Node>();
        // The id encodes the producer and its position: item 5 of producer 2 is 2 * 100 + 5 = 205,
        // and 205 / 100 and 205 % 100 give both back.
        node->finished.id = p * kEach + i;
        queue->push(std::move(node));
      }
    });
  }
  // For each producer, the position expected next. Completions of different producers may
  // interleave freely; only the order within one producer is checked.
  std::vector<std::size_t> next(kProducers, 0);
  // Takes exactly the 400 completions that are pushed. pop has no time limit, so a lost one would
  // make this loop hang.
  for (std::size_t n = 0; n < kProducers * kEach; ++n) {
    const std::size_t id = queue->pop().id;
    const std::size_t producer = id / kEach;
    EXPECT_EQ(id % kEach, next[producer]) << "each producer's completions keep their order";
    ++next[producer];
  }
  for (std::thread& producer : producers) producer.join();
}

// ---- Checks that go on ----

const SourceLocation kFirstCheck{"tests/checks.cpp", 10, 3};
const SourceLocation kSecondCheck{"tests/checks.cpp", 11, 3};

// Reads seen_tid when called, so it must be called after the run whose report is expected, and
// that test's body must have stored its id.
std::string report_at(const std::string& name, const SourceLocation& where,
                      const std::string& message) {
  return "\nthread '" + name + "' (" + std::to_string(seen_tid) + ") panicked at " +
         with_native_separators(where.file) + ":" + std::to_string(where.line) + ":" +
         std::to_string(where.column) + ":\n" + message + "\n";
}

const std::string kFirstMessage = "assertion `left == right` failed\n  left: 1\n right: 2";
const std::string kSecondMessage = "assertion failed: second";

// The print between the checks shows that a failed check does not end the test, and the last
// check, which holds, must add nothing to the report.
TestResult two_checks_fail() {
  seen_tid = os_tid();
  expect_eq(1, 2, kFirstCheck);
  print_out("went on\n");
  expect_true(false, "second", kSecondCheck);
  expect_eq(3, 3);
  return std::nullopt;
}

TestResult checks_then_fail() {
  seen_tid = os_tid();
  expect_eq(1, 2, kFirstCheck);
  fail("and then it broke", kSecondCheck);
}

TestResult checks_then_throw() {
  seen_tid = os_tid();
  expect_eq(1, 2, kFirstCheck);
  throw std::runtime_error("runtime trouble");
}

TestResult checks_then_throw_int() {
  seen_tid = os_tid();
  expect_eq(1, 2, kFirstCheck);
  throw 42;
}

// A returned message alone gets no report. Failed checks bring one about, and the message is then
// added after theirs.
TestResult checks_then_return_message() {
  seen_tid = os_tid();
  expect_eq(1, 2, kFirstCheck);
  return "returned trouble";
}

// The joins matter: the record is closed when the body returns, and they put the three messages in
// a fixed order. The innermost check gives no position, which does not show, as the report stands
// at the first failed check.
TestResult checks_on_threads() {
  seen_tid = os_tid();
  expect_eq(1, 2, kFirstCheck);
  std::thread child = spawn_thread([] {
    expect_true(false, "second", kSecondCheck);
    std::thread grandchild = spawn_thread([] { expect_lt(2, 1); });
    grandchild.join();
  });
  child.join();
  return std::nullopt;
}

TestResult checks_hold() {
  expect_eq(1, 1);
  expect_true(true, "holds");
  std::thread child = spawn_thread([] { expect_ne(1, 2); });
  child.join();
  return std::nullopt;
}

TEST(RunCase, FailedChecksFailTheTestOnceWhenItReturns) {
  const Ran ran = run_one(test_entry_of("two_checks", two_checks_fail));
  EXPECT_EQ(ran.finished.outcome.kind, OutcomeKind::Failed);
  // One report for both checks, with an empty line between their messages. "went on" comes before
  // it, although it was printed after the first check failed, because the report is written only
  // when the body has returned.
  EXPECT_EQ(
      without_note(ran.finished.output.view()),
      "went on\n" + report_at("two_checks", kFirstCheck, kFirstMessage + "\n\n" + kSecondMessage));
}

TEST(RunCase, AFailureAfterFailedChecksIsReportedWithThem) {
  struct Row {
    const char* name;
    TestFn fn;
    std::string last;  // the failure's own message, after the checks'
  };
  const std::vector<Row> rows = {
      {"then_fail", checks_then_fail, "and then it broke"},
      {"then_throw", checks_then_throw, "runtime trouble"},
      {"then_throw_int", checks_then_throw_int, "thrown value of type `int`"},
      {"then_return_message", checks_then_return_message, "returned trouble"},
  };
  for (const Row& row : rows) {
    const Ran ran = run_one(test_entry_of(row.name, row.fn));
    EXPECT_EQ(ran.finished.outcome.kind, OutcomeKind::Failed) << row.name;
    // At the first check, whatever the position of the failure itself.
    EXPECT_EQ(without_note(ran.finished.output.view()),
              report_at(row.name, kFirstCheck, kFirstMessage + "\n\n" + row.last))
        << row.name;
  }
}

TEST(RunCase, ThreadsStartedByTheTestRecordIntoItsChecks) {
  const Ran ran = run_one(test_entry_of("threads_check", checks_on_threads));
  EXPECT_EQ(ran.finished.outcome.kind, OutcomeKind::Failed);
  EXPECT_EQ(without_note(ran.finished.output.view()),
            report_at("threads_check", kFirstCheck,
                      kFirstMessage + "\n\n" + kSecondMessage +
                          "\n\nassertion `left < right` failed\n  left: 2\n right: 1"));
}

TEST(RunCase, ChecksThatHoldChangeNothing) {
  const Ran ran = run_one(test_entry_of("checks_hold", checks_hold));
  EXPECT_EQ(ran.finished.outcome.kind, OutcomeKind::Ok);
  EXPECT_EQ(ran.finished.output, "");
}

TEST(RunCase, FailedChecksAreAFailureForShouldPanic) {
  TestEntry any = test_entry_of("checks_any", two_checks_fail);
  any.info.should_panic = {ShouldPanicKind::Yes, {}};
  EXPECT_EQ(run_one(any).finished.outcome.kind, OutcomeKind::Ok);
  // The expected text may stand in any of the messages.
  TestEntry text = test_entry_of("checks_text", checks_then_fail);
  text.info.should_panic = {ShouldPanicKind::YesWithText, "then it broke"};
  EXPECT_EQ(run_one(text).finished.outcome.kind, OutcomeKind::Ok);
  // The same entry can be changed between runs, since run_one has joined the worker that was
  // reading it. This text comes from the failed check, the one before from the failure that
  // followed it; both are searched as one joined message.
  text.info.should_panic = {ShouldPanicKind::YesWithText, "left: 1"};
  EXPECT_EQ(run_one(text).finished.outcome.kind, OutcomeKind::Ok);
}

TEST(RunCase, FailedChecksWithoutCaptureAreReportedOnStandardError) {
  RunSettings settings;
  settings.no_capture = true;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const Ran ran = run_one(test_entry_of("checks_uncaptured", two_checks_fail), settings);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(ran.finished.outcome.kind, OutcomeKind::Failed);
  EXPECT_EQ(ran.finished.output, "");
  EXPECT_EQ(out, "went on\n");
  EXPECT_EQ(without_note(err),
            report_at("checks_uncaptured", kFirstCheck, kFirstMessage + "\n\n" + kSecondMessage));
}

// The check fails after the routine has been run, so under --bench there are figures by then. The
// outcome must be a failure all the same.
void bench_with_failed_check(Bencher& bencher) {
  bencher.iter([] { return 1; });
  expect_eq(1, 2, kFirstCheck);
}

TEST(RunCase, ABenchmarkWithFailedChecksFails) {
  TestEntry entry;
  entry.info.name = "bench_checked";
  entry.kind = EntryKind::Bench;
  entry.bench_fn = bench_with_failed_check;
  // The first round runs the benchmark as a test on a worker thread, the second measures it on the
  // calling thread; the outcome is decided on a different path in each.
  for (const bool measured : {false, true}) {
    RunSettings settings;
    settings.bench_mode = measured;
    EXPECT_EQ(run_one(entry, settings).finished.outcome.kind, OutcomeKind::Failed) << measured;
  }
}

// ---- Benchmarks ----

std::atomic<int> routine_runs{0};
std::atomic<std::uint64_t> bench_tid{0};

void counted_bench(Bencher& bencher) {
  bench_tid = os_tid();
  bencher.set_bytes(1024);
  // Counts its own runs, which tells a single run from a measurement.
  bencher.iter([] { return ++routine_runs; });
}

TEST(RunCase, ABenchmarkOutsideBenchModeRunsItsRoutineOnceAsATest) {
  TestEntry entry;
  entry.info.name = "bench_as_test";
  entry.kind = EntryKind::Bench;
  entry.bench_fn = counted_bench;
  routine_runs = 0;
  const Ran ran = run_one(entry);
  EXPECT_TRUE(ran.had_handle);
  EXPECT_EQ(ran.finished.outcome.kind, OutcomeKind::Ok);
  EXPECT_EQ(routine_runs, 1);
}

TEST(RunCase, ABenchmarkUnderBenchIsMeasuredOnTheCallingThread) {
  TestEntry entry;
  entry.info.name = "bench_measured";
  entry.kind = EntryKind::Bench;
  entry.bench_fn = counted_bench;
  RunSettings settings;
  settings.bench_mode = true;
  settings.time_settings = enforced_limits(true);
  routine_runs = 0;
  const Ran ran = run_one(entry, settings);
  EXPECT_FALSE(ran.had_handle);
  EXPECT_EQ(bench_tid, os_tid());
  EXPECT_EQ(ran.finished.outcome.kind, OutcomeKind::Benchmarked);
  // Time settings are given, yet no time is recorded: the call's clock does not run for a measured
  // benchmark, whose figures take its place.
  EXPECT_EQ(ran.finished.exec_time, std::nullopt);
  EXPECT_GT(routine_runs, 50);
  const BenchFigures& figures = ran.finished.outcome.bench;
  EXPECT_GT(figures.median, 0);
  EXPECT_GE(figures.deviation, 0);
  EXPECT_GE(figures.sum, figures.median);
  // Bytes per nanosecond times 1000 are megabytes per second: 1024 bytes in a median of 512 ns
  // make 2000. A median below 1 ns is cut to 0 by the cast, and max raises it to 1 to avoid a
  // division by zero.
  EXPECT_EQ(figures.mb_per_second,
            1024 * 1000 / std::max<std::uint64_t>(static_cast<std::uint64_t>(figures.median), 1));
}

void failing_bench(Bencher& bencher) {
  bencher.iter([] { fail("bench broke", SourceLocation{"b.cpp", 1, 2}); });
}

TEST(RunCase, AFailingBenchmarkUnderBenchFails) {
  TestEntry entry;
  entry.info.name = "bench_failing";
  entry.kind = EntryKind::Bench;
  entry.bench_fn = failing_bench;
  RunSettings settings;
  settings.bench_mode = true;
  const Ran ran = run_one(entry, settings);
  EXPECT_EQ(ran.finished.outcome.kind, OutcomeKind::Failed);
  // A measured benchmark runs on the calling thread and sets no test name, so the report names
  // "main" and this thread's own id.
  EXPECT_EQ(
      without_note(ran.finished.output.view()),
      "\nthread 'main' (" + std::to_string(os_tid()) + ") panicked at b.cpp:1:2:\nbench broke\n");
}

// ---- Death tests: process-wide settings read once ----

class RunCaseDeathTest : public ::testing::Test {
 protected:
  // In this style the child starts the test program afresh instead of going on from a fork, so
  // settings that are read once have not been read when the statement sets its variables.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(RunCaseDeathTest, OnlyTheFirstFailureReportCarriesTheNote) {
  // Both runs must happen in the same child, as the note is given once per process. The child
  // answers through its exit status, and _Exit ends it without running static destructors.
  EXPECT_EXIT(
      {
        platform::testing::remove_environment_variable("BACKTRACE_MODE");
        const std::string first(
            run_one(test_entry_of("first", print_then_fail)).finished.output.view());
        const std::string second(
            run_one(test_entry_of("second", print_then_fail)).finished.output.view());
        const bool ok = first.ends_with(kNote) && !second.ends_with(kNote) &&
                        second.ends_with("it broke\non two lines\n");
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(RunCaseDeathTest, FullBacktraceModeAddsATrace) {
  EXPECT_EXIT(
      {
        platform::testing::set_environment_variable("BACKTRACE_MODE", "full");
        const std::string output(
            run_one(test_entry_of("traced", print_then_fail)).finished.output.view());
        std::_Exit(
            output.find("it broke\non two lines\nstack backtrace:\n") != std::string::npos ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(RunCaseDeathTest, ARefusedThreadRunsTheTestOnTheCallingThread) {
  // The stack size is read once, on first use, so the variable has to be set before the process
  // starts its first worker. On the calling thread no test name is set, so the body sees "main"
  // there.
  EXPECT_EXIT(
      {
        // No system can map a stack this large: the thread is refused with
        // "would block".
        platform::testing::set_environment_variable("THREAD_MIN_STACK", "1000000000000000000");
        const Ran ran = run_one(test_entry_of("on_caller", note_names));
        const bool ok = !ran.had_handle && ran.finished.outcome.kind == OutcomeKind::Ok &&
                        seen_tid == os_tid() && seen_name == "main";
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(RunCaseDeathTest, OtherSpawnErrorsStopTheRunner) {
  // Called directly with an error other than "would block", the one refusal for which run_case
  // falls back to the calling thread.
  EXPECT_EXIT(stop_for_spawn_error(std::make_error_code(std::errc::operation_not_permitted)),
              ::testing::ExitedWithCode(101),
              "\nthread 'main' \\(\\w+\\) panicked at .*:\nfailed to spawn thread to run test: "
              "Operation not permitted \\(os error 1\\)\n");
}

}  // namespace
}  // namespace runner
