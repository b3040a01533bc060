/*
 * Drives run_flow with small tables of fake tests and compares what the report was told, in order,
 * with the expected events. RecordingSink stands in as the report: it turns its calls into short
 * texts, can answer one of them with an error, and keeps the tally that ends the run. The fake
 * tests are plain functions without access to the sink, so the one that waits for a notice talks
 * to it through static members, which have to be set before the run starts. The table-driven cases
 * check the text helpers name_width, shared_names and log_result_text without running anything.
 */
#include "runner/flow.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "runner/number_forms.hpp"
#include "runner/print.hpp"
#include "runner/report_testing.hpp"

namespace runner {
namespace {

using std::chrono::milliseconds;

// Ignore and should_panic keep their defaults here; tests that need them change the returned entry
// before putting it in the table.
TestEntry test_named(std::string name, TestFn fn) {
  TestEntry entry;
  entry.info.name = std::move(name);
  entry.kind = EntryKind::Test;
  entry.test_fn = fn;
  return entry;
}

void no_op_bench(Bencher& /*bencher*/) {}

TestEntry bench_named(std::string name) {
  TestEntry entry;
  entry.info.name = std::move(name);
  entry.kind = EntryKind::Bench;
  entry.bench_fn = &no_op_bench;
  return entry;
}

// An empty result is a pass, and a text is a failure with that text as its message.
TestResult passes() { return std::nullopt; }
TestResult returns_failure() { return "went wrong"; }
// Passes on its own, but counts as a failure once its entry has should_panic set. That gives a
// failure with both captured output and the runner's own note.
TestResult prints_and_passes() {
  print_out("printed\n");
  return std::nullopt;
}

// ---- name_width ----

struct WidthCase {
  const char* what;
  std::vector<TestEntry> entries;
  std::size_t width;
};

// Test entries weigh the same whatever their length, while a benchmark weighs its name's length,
// and the later entry wins a tie. So {"a_rather_long_name", "short"} gives 5, and "bench_one",
// "bench_two" give 9 despite the 26-letter test after them. The accented name has 5 characters but
// 6 bytes, hence 6.
TEST(NameWidth, IsTheNameLengthOfTheLastEntryWithTheGreatestKey) {
  const std::vector<WidthCase> cases = {
      {"empty table", {}, 0},
      {"no benchmarks: the last entry, not the longest",
       {test_named("a_rather_long_name", &passes), test_named("short", &passes)},
       5},
      {"a benchmark outweighs longer test names",
       {bench_named("bb"), test_named("a_much_longer_test", &passes)},
       2},
      {"the longest benchmark wins over a later shorter one",
       {test_named("t", &passes), bench_named("bench_long"), bench_named("b")},
       10},
      {"ties: the last among the longest benchmarks",
       {bench_named("bench_one"), test_named("x", &passes), bench_named("bench_two"),
        test_named("zzzzzzzzzzzzzzzzzzzzzzzzzz", &passes)},
       9},
      {"counted in bytes", {bench_named("b\xC3\xA9nch")}, 6},
  };
  for (const WidthCase& c : cases) {
    EXPECT_EQ(name_width(c.entries), c.width) << c.what;
  }
}

// ---- log_result_text ----

// ---- shared_names ----

struct SharedCase {
  const char* what;
  std::vector<const char*> names;
  std::vector<std::string_view> shared;
};

// In {"x", "b", "b", "x"} the repeat of "b" shows up at the third row, before that of "x" at the
// fourth, yet "x" comes first because its first row does. An implementation that listed names as
// it met their repeats would give {"b", "x"} and fail here.
TEST(SharedNames, NameEachSharedNameOnceInTheOrderOfItsFirstRow) {
  const std::vector<SharedCase> cases = {
      {"empty table", {}, {}},
      {"in name order", {"a", "b", "c"}, {}},
      {"out of order, all apart", {"c", "a", "b"}, {}},
      {"neighbours in name order", {"a", "b", "b", "c"}, {"b"}},
      {"by first rows, not second", {"x", "b", "b", "x"}, {"x", "b"}},
      {"three rows, one name", {"z", "a", "z", "z"}, {"z"}},
      {"a prefix is another name", {"ab", "a", "abc"}, {}},
  };
  for (const SharedCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TestEntry> entries;
    // The test function is irrelevant, since the names alone are compared.
    for (const char* name : c.names) entries.push_back(test_named(name, &passes));
    EXPECT_EQ(shared_names(entries), c.shared);
  }
}

TEST(LogResultText, NamesEveryOutcome) {
  TestCaseInfo plain;
  plain.name = "some_test";
  // Copied before the ignore fields are set, so `plain` still yields the bare "ignored" while this
  // one adds its reason.
  TestCaseInfo ignored_with_reason = plain;
  ignored_with_reason.ignore = true;
  ignored_with_reason.ignore_message = "slow";
  BenchFigures figures;
  // Chosen to show both the rounding to two decimals and the grouping by thousands: 1234567.891
  // becomes 1,234,567.89.
  figures.median = 1234567.891;
  figures.deviation = 5.5;
  BenchFigures with_throughput = figures;
  with_throughput.mb_per_second = 3;

  struct Case {
    // A reference, so the infos above must outlive the cases; they do, being declared earlier in
    // the same function.
    const TestCaseInfo& info;
    CaseOutcome outcome;
    std::string text;
  };
  const std::vector<Case> cases = {
      {plain, CaseOutcome::ok(), "ok"},
      {plain, CaseOutcome::failed(), "failed"},
      {plain, CaseOutcome::failed_with("test did not panic as expected"),
       "failed: test did not panic as expected"},
      {plain, CaseOutcome::failed_with("line one\nline two"), "failed: line one\nline two"},
      {plain, CaseOutcome::ignored(), "ignored"},
      {ignored_with_reason, CaseOutcome::ignored(), "ignored: slow"},
      {plain, CaseOutcome::benchmarked(figures), "  1,234,567.89 ns/iter (+/- 5.50)"},
      {plain, CaseOutcome::benchmarked(with_throughput),
       "  1,234,567.89 ns/iter (+/- 5.50) = 3 MB/s"},
      {plain, CaseOutcome::time_limit_exceeded(), "failed (time limit exceeded)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(log_result_text(c.info, c.outcome), c.text);
  }
}

// ---- run_flow with a recording report ----

// Records the events of a run as short texts, answers every operation with
// success unless told to fail one, and keeps the final tally.
class RecordingSink final : public testing::NullReport {
 public:
  std::error_code on_run_start(std::size_t test_count,
                               std::optional<std::uint64_t> /*shuffle_seed*/) override {
    return record("run_start " + std::to_string(test_count));
  }

  std::error_code on_test_start(const TestCaseInfo& info, RunKind /*kind*/) override {
    return record("start " + info.name);
  }

  std::error_code on_timeout(const TestCaseInfo& info) override {
    // The flag is raised from the report's call while the waiting test polls it in its own thread,
    // which is why it is atomic. The name check keeps a notice for some other slow test from
    // releasing the waiting one.
    if (info.name == notice_awaited_by) notice_given.store(true);
    return record("timeout " + info.name);
  }

  std::error_code on_result(const TestCaseInfo& info, RunKind /*kind*/,
                            const CaseOutcome& /*outcome*/,
                            std::optional<std::chrono::nanoseconds> /*exec_time*/,
                            const CapturedOutput& output, const RunTally& tally) override {
    outputs.push_back(output);
    // The three numbers are passed/failed/ignored as the tally stood when the result was reported,
    // so "seen 1/0/0" means one pass came before this result.
    return record("result " + info.name + " seen " + std::to_string(tally.passed) + "/" +
                  std::to_string(tally.failed) + "/" + std::to_string(tally.ignored));
  }

  RunVerdict on_run_finish(const RunTally& tally) override {
    // Stored before the event is recorded, so the tally is kept even when "finish" is the event
    // told to fail.
    final_tally = tally;
    if (std::error_code error = record("finish")) return {error, false};
    return {{}, tally.failed == 0};
  }

  std::vector<std::string> events;
  // The outputs the results came with, kept as a report keeps them.
  std::vector<CapturedOutput> outputs;
  // Empty until the run is finished, which lets a test tell a run that was broken off from one
  // that ended normally.
  std::optional<RunTally> final_tally;
  // Compared with the whole text of the event, so a result has to be named together with its
  // tally, as in "result a seen 0/0/0".
  std::string fail_on;  // the event that answers with an I/O error

  // The test that waits for its long-running notice, and whether it came.
  static inline std::string notice_awaited_by;
  // Shared by all sinks of the process and not reset by a new one, so a test that uses it has to
  // clear it before its run.
  static inline std::atomic<bool> notice_given{false};

 private:
  std::error_code record(std::string event) {
    // Compared before the event is moved into the list, since its text can't be relied on
    // afterwards. The failing event is still recorded and so appears last when the run stops at
    // it.
    const bool fails = event == fail_on;
    events.push_back(std::move(event));
    if (fails) return std::make_error_code(std::errc::broken_pipe);
    return {};
  }
};

RunSettings threads(std::size_t count) {
  RunSettings settings;
  settings.test_threads = count;
  return settings;
}

// Runs until the report has announced it as long-running, and a while
// longer, so that a second notice would have time to come.
TestResult waits_for_notice() {
  // A limit on the wait: if no notice comes, the test fails with a message after 20 seconds
  // instead of hanging the suite.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!RecordingSink::notice_given.load()) {
    if (std::chrono::steady_clock::now() > give_up) return "the long-running notice never came";
    std::this_thread::sleep_for(milliseconds(1));
  }
  // Fifteen times the 2 ms threshold of the run that uses this test, so a notice that repeated
  // itself would show up in the events.
  std::this_thread::sleep_for(milliseconds(30));
  return std::nullopt;
}

TEST(RunFlow, LongRunningNoticeComesOncePerTestAndOnlyWhileItRuns) {
  RecordingSink sink;
  RecordingSink::notice_awaited_by = "long";
  RecordingSink::notice_given.store(false);
  const std::vector<TestEntry> entries = {
      test_named("long", &waits_for_notice),
      test_named("quick_one", &passes),
      test_named("quick_two", &returns_failure),
      test_named("quick_three", &passes),
  };

  // With two threads, the quick tests can go on while "long" holds one of them. Three tests pass,
  // "long" among them, and quick_two fails, which gives the tally of 3 and 1 below.
  const RunVerdict verdict = run_flow(threads(2), entries, sink, milliseconds(2));

  EXPECT_FALSE(verdict.error);
  EXPECT_FALSE(verdict.success);
  ASSERT_TRUE(sink.final_tally.has_value());
  EXPECT_EQ(sink.final_tally->passed, 3u);
  EXPECT_EQ(sink.final_tally->failed, 1u);
  // Per test: started, then at most one notice, then its result, each once.
  std::map<std::string, std::string> story;
  // Events of different tests may interleave, so they are sorted by test and reduced to first
  // letters: "start long", "timeout long" and "result long seen 2/1/0" become "str" for "long".
  // "run_start 4" and "finish" belong to no test and are skipped.
  for (const std::string& event : sink.events) {
    const auto space = event.find(' ');
    const std::string what = event.substr(0, space);
    if (what != "start" && what != "timeout" && what != "result") continue;
    std::string name = event.substr(space + 1);
    name = name.substr(0, name.find(' '));
    story[name] += what[0];
  }
  for (const TestEntry& entry : entries) {
    const std::string& events_of_test = story[entry.info.name];
    // A quick test may also outlast 2 ms on a busy machine, so a notice is allowed for it; "long"
    // alone must have one.
    EXPECT_TRUE(events_of_test == "sr" || events_of_test == "str")
        << entry.info.name << ": " << events_of_test << " (s: start, t: timeout, r: result)";
  }
  EXPECT_EQ(story["long"], "str");
  EXPECT_EQ(sink.events.front(), "run_start 4");
  EXPECT_EQ(sink.events.back(), "finish");
}

TEST(RunFlow, SerialRunGivesNoLongRunningNotice) {
  RecordingSink sink;
  const std::vector<TestEntry> entries = {test_named("a", &passes), test_named("b", &passes)};
  // With a threshold of zero any test would count as long-running at once, so the missing timeout
  // events come from the single thread and not from the tests being fast.
  const RunVerdict verdict = run_flow(threads(1), entries, sink, std::chrono::nanoseconds(0));
  EXPECT_TRUE(verdict.success);
  const std::vector<std::string> expected = {
      "run_start 2", "start a", "result a seen 0/0/0", "start b", "result b seen 1/0/0", "finish",
  };
  EXPECT_EQ(sink.events, expected);
}

TEST(RunFlow, EachResultSeesTheTallyBeforeIt) {
  RecordingSink sink;
  // Its function would pass if called, so a tally with 2 passed and 1 ignored, not 3 passed, shows
  // that the ignored entry was not counted as run.
  TestEntry ignored = test_named("c_ignored", &passes);
  ignored.info.ignore = true;
  const std::vector<TestEntry> entries = {
      test_named("a_fails", &returns_failure),
      test_named("b_passes", &passes),
      ignored,
      test_named("d_passes", &passes),
  };
  const RunVerdict verdict = run_flow(threads(1), entries, sink, kLongRunning);
  EXPECT_FALSE(verdict.error);
  EXPECT_FALSE(verdict.success);
  // Each result is reported before it is counted: a_fails sees 0/0/0 and its failure first shows
  // in b_passes's 0/1/0. The ignored entry still gets a start and a result, and appears in the
  // last number only from d_passes on.
  const std::vector<std::string> expected = {
      "run_start 4",
      "start a_fails",
      "result a_fails seen 0/0/0",
      "start b_passes",
      "result b_passes seen 0/1/0",
      "start c_ignored",
      "result c_ignored seen 1/1/0",
      "start d_passes",
      "result d_passes seen 1/1/1",
      "finish",
  };
  EXPECT_EQ(sink.events, expected);
  ASSERT_TRUE(sink.final_tally.has_value());
  EXPECT_EQ(sink.final_tally->passed, 2u);
  EXPECT_EQ(sink.final_tally->total, 4u);
  EXPECT_TRUE(sink.final_tally->exec_time.has_value());
}

TEST(RunFlow, FailureWithMessageAndNoOutputEntersFailuresAsItsNote) {
  RecordingSink sink;
  // Returns although it should have failed: the runner's own message, and
  // nothing captured.
  TestEntry returns = test_named("should_fail", &passes);
  returns.info.should_panic.kind = ShouldPanicKind::Yes;
  const std::vector<TestEntry> entries = {returns};
  const RunVerdict verdict = run_flow(threads(1), entries, sink, kLongRunning);
  EXPECT_FALSE(verdict.success);
  ASSERT_TRUE(sink.final_tally.has_value());
  ASSERT_EQ(sink.final_tally->failures.size(), 1u);
  EXPECT_EQ(sink.final_tally->failures[0].info.name, "should_fail");
  // With nothing captured, the note stands alone, without a line break before it.
  EXPECT_EQ(sink.final_tally->failures[0].output.text(), "note: test did not panic as expected");
}

// A report sees a failure's output without the note that the tally's text
// adds after it, and shares the tally's storage rather than holding a copy:
// an output may be hundreds of MiB.
TEST(RunFlow, ReportsShareTheTallysOutputWithoutTheNote) {
  RecordingSink sink;
  TestEntry returns = test_named("a_should_fail", &prints_and_passes);
  returns.info.should_panic.kind = ShouldPanicKind::Yes;
  RunSettings settings = threads(1);
  // Makes the tally keep the output of passing tests too, which the check of `successes` below
  // relies on.
  settings.show_output = true;
  const std::vector<TestEntry> entries = {returns, test_named("b_chatty", &prints_and_passes)};
  EXPECT_FALSE(run_flow(settings, entries, sink, kLongRunning).success);
  ASSERT_TRUE(sink.final_tally.has_value());
  ASSERT_EQ(sink.outputs.size(), 2u);
  ASSERT_EQ(sink.final_tally->failures.size(), 1u);
  ASSERT_EQ(sink.final_tally->successes.size(), 1u);
  const std::string_view failure = sink.final_tally->failures[0].output.text();
  const std::string_view success = sink.final_tally->successes[0].output.text();
  EXPECT_EQ(sink.outputs[0].text(), "printed\n");
  EXPECT_EQ(failure, "printed\nnote: test did not panic as expected");
  // Equal addresses prove the sharing: the report's text is the first 8 bytes of the same storage
  // in which the tally's text goes on with the note. A copy would have equal text at another
  // address.
  EXPECT_EQ(sink.outputs[0].text().data(), failure.data());
  EXPECT_EQ(sink.outputs[1].text(), "printed\n");
  EXPECT_EQ(sink.outputs[1].text().data(), success.data());
}

TEST(RunFlow, FilteredOutCountsTheEntriesLeftOut) {
  RecordingSink sink;
  RunSettings settings = threads(1);
  // "keep" matches keep_me alone, so the total is 1 and the other two entries are counted as
  // filtered out.
  settings.filters = {"keep"};
  const std::vector<TestEntry> entries = {test_named("keep_me", &passes),
                                          test_named("drop_me", &passes),
                                          test_named("drop_too", &passes)};
  const RunVerdict verdict = run_flow(settings, entries, sink, kLongRunning);
  EXPECT_TRUE(verdict.success);
  ASSERT_TRUE(sink.final_tally.has_value());
  EXPECT_EQ(sink.final_tally->filtered_out, 2u);
  EXPECT_EQ(sink.final_tally->total, 1u);
}

// The run is still announced with all 3 tests and still finishes with a tally. Stopping early is a
// failed verdict, not an error, and "c" gets neither a start nor a result.
TEST(RunFlow, SerialFailFastStartsNothingAfterTheFirstFailure) {
  RecordingSink sink;
  RunSettings settings = threads(1);
  settings.fail_fast = true;
  const std::vector<TestEntry> entries = {
      test_named("a", &passes), test_named("b", &returns_failure), test_named("c", &passes)};
  const RunVerdict verdict = run_flow(settings, entries, sink, kLongRunning);
  EXPECT_FALSE(verdict.error);
  EXPECT_FALSE(verdict.success);
  const std::vector<std::string> expected = {
      "run_start 3", "start a", "result a seen 0/0/0", "start b", "result b seen 1/0/0", "finish",
  };
  EXPECT_EQ(sink.events, expected);
}

// Unlike a failing test, a failing report ends the run without "finish": "b" never starts, the
// tally never arrives, and the report's own error code comes back in the verdict.
TEST(RunFlow, AReportErrorEndsTheRunAtOnce) {
  RecordingSink sink;
  sink.fail_on = "result a seen 0/0/0";
  const std::vector<TestEntry> entries = {test_named("a", &passes), test_named("b", &passes)};
  const RunVerdict verdict = run_flow(threads(1), entries, sink, kLongRunning);
  EXPECT_EQ(verdict.error, std::make_error_code(std::errc::broken_pipe));
  const std::vector<std::string> expected = {"run_start 2", "start a", "result a seen 0/0/0"};
  EXPECT_EQ(sink.events, expected);
  EXPECT_FALSE(sink.final_tally.has_value());
}

}  // namespace
}  // namespace runner
