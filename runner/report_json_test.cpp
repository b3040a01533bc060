/*
 * Pins the JSON event stream to exact bytes: member order, spacing, escaping, and which members
 * appear for which event. Each test plays events into a report over a RecordingOutput, then
 * compares the recorded writes with the expected lines, one entry per line. Listings, whole runs
 * and single results come first, then lines larger than one chunk, and last the return of write
 * errors. The report adds up no results itself, so the tests fill in the tallies by hand, as a
 * runner would.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "runner/machine_reports_testing.hpp"
#include "runner/report_escaping_oracle_testing.hpp"
#include "runner/report_json.hpp"

namespace runner {
namespace {

using report_testing::ignored_info;
using report_testing::RecordingOutput;
using report_testing::same_bytes;
using report_testing::tally_of;
using report_testing::test_info;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// Each operation must write its line whole, line feed included, in one
// write or in one unit of writes.
void expect_lines(const RecordingOutput& out, const std::vector<std::string>& lines) {
  // The loop indexes `writes` by the expected lines, so a shorter recording must stop here. ASSERT
  // returns from this helper only, not from the test that called it, which is why the tests call
  // it as their last step.
  ASSERT_EQ(out.writes.size(), lines.size()) << report_testing::visible(out.all());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The expected lines are given without their line feed; it is added here, so a line written
    // without one fails.
    EXPECT_TRUE(same_bytes(out.writes[i], lines[i] + "\n")) << "line " << i + 1;
  }
}

TEST(JsonReport, ListsEntries) {
  RecordingOutput out;
  auto report = make_json_report(out);
  TestCaseInfo setup = test_info("golden_setup");
  // The four positions differ from one another, so two members written in each other's place would
  // show up in the expected line.
  setup.start_line = 41;
  setup.start_col = 1;
  setup.end_line = 57;
  setup.end_col = 2;
  // Its positions stay at 0 and are still written: a discovered line has the same members for
  // every entry. The quotes in the message check that it goes through the escaping.
  TestCaseInfo bench = ignored_info("bench_deliver", "slow \"for now\"");
  DiscoveryTally tally;
  tally.tests = 1;
  tally.benchmarks = 1;
  // The ignored benchmark is already among the benchmarks, so "total" is 1 + 1 = 2 and not 3.
  tally.ignored = 1;

  EXPECT_FALSE(report->on_discovery_start());
  EXPECT_FALSE(report->on_test_discovered(setup, "test"));
  EXPECT_FALSE(report->on_test_discovered(bench, "benchmark"));
  EXPECT_FALSE(report->on_discovery_finish(tally));

  const std::vector<std::string> lines = {
      R"({ "type": "suite", "event": "discovery" })",
      R"({ "type": "test", "event": "discovered", "name": "golden_setup", "ignore": false, )"
      R"("ignore_message": "", "source_path": "tests\\sample.cpp", "start_line": 41, )"
      R"("start_col": 1, "end_line": 57, "end_col": 2 })",
      R"({ "type": "benchmark", "event": "discovered", "name": "bench_deliver", "ignore": true, )"
      R"("ignore_message": "slow \"for now\"", "source_path": "tests\\sample.cpp", )"
      R"("start_line": 0, "start_col": 0, "end_line": 0, "end_col": 0 })",
      R"({ "type": "suite", "event": "completed", "tests": 1, "benchmarks": 1, "total": 2, )"
      R"("ignored": 1 })",
  };
  expect_lines(out, lines);
}

// A listing without entries still gets its closing line, with every count written as 0 and none
// left out.
TEST(JsonReport, EmptyListingCountsNothing) {
  RecordingOutput out;
  auto report = make_json_report(out);
  EXPECT_FALSE(report->on_discovery_start());
  EXPECT_FALSE(report->on_discovery_finish(DiscoveryTally{}));
  const std::vector<std::string> lines = {
      R"({ "type": "suite", "event": "discovery" })",
      R"({ "type": "suite", "event": "completed", "tests": 0, "benchmarks": 0, "total": 0, )"
      R"("ignored": 0 })",
  };
  expect_lines(out, lines);
}

TEST(JsonReport, RunOfPassingAndFailingTests) {
  RecordingOutput out;
  auto report = make_json_report(out);
  const TestCaseInfo setup = test_info("golden_setup");
  const TestCaseInfo list = test_info("golden_list_empty");
  RunTally tally = tally_of(2, 0, 0, 0);

  EXPECT_FALSE(report->on_run_start(2, std::nullopt));
  EXPECT_FALSE(report->on_test_start(setup, RunKind::Test));
  EXPECT_FALSE(report->on_test_start(list, RunKind::Test));
  // A timeout event is only a notice that the test is slow. It does not end the test, whose result
  // line still follows.
  EXPECT_FALSE(report->on_timeout(list));
  // "quiet\n" must not appear in this line: a passed test's output is held back while show_output
  // is off. The failed test's output below is written under the same configuration.
  EXPECT_FALSE(report->on_result(setup, RunKind::Test, CaseOutcome::ok(), std::nullopt,
                                 CapturedOutput("quiet\n"), tally));
  // The tally is brought up to date only after the result. JsonReport does not read it in
  // on_result, so only the values handed to on_run_finish reach the stream.
  tally.passed = 1;
  EXPECT_FALSE(report->on_result(list, RunKind::Test, CaseOutcome::failed(), std::nullopt,
                                 CapturedOutput("exit code 1, expected 0\n"), tally));
  tally.failed = 1;
  tally.filtered_out = 7;
  // Durations are written in seconds as the shortest decimal: 1500 ms becomes 1.5.
  tally.exec_time = milliseconds(1500);
  const RunVerdict verdict = report->on_run_finish(tally);

  // The two halves of the verdict are separate: the line was written without an error, yet the run
  // is no success, because one test failed.
  EXPECT_FALSE(verdict.error);
  EXPECT_FALSE(verdict.success);
  const std::vector<std::string> lines = {
      R"({ "type": "suite", "event": "started", "test_count": 2 })",
      R"({ "type": "test", "event": "started", "name": "golden_setup" })",
      R"({ "type": "test", "event": "started", "name": "golden_list_empty" })",
      R"({ "type": "test", "event": "timeout", "name": "golden_list_empty" })",
      R"({ "type": "test", "name": "golden_setup", "event": "ok" })",
      R"({ "type": "test", "name": "golden_list_empty", "event": "failed", )"
      R"("stdout": "exit code 1, expected 0\n" })",
      R"({ "type": "suite", "event": "failed", "passed": 1, "failed": 1, "ignored": 0, )"
      R"("measured": 0, "filtered_out": 7, "exec_time": 1.5 })",
  };
  expect_lines(out, lines);
}

TEST(JsonReport, RunStartCarriesTheShuffleSeed) {
  RecordingOutput out;
  auto report = make_json_report(out);
  EXPECT_FALSE(report->on_run_start(9, 42));
  // The largest 64-bit value has 20 digits and must come out exactly; passing it through a double
  // would round it. A count of 0 is written like any other.
  EXPECT_FALSE(report->on_run_start(0, std::numeric_limits<std::uint64_t>::max()));
  const std::vector<std::string> lines = {
      R"({ "type": "suite", "event": "started", "test_count": 9, "shuffle_seed": 42 })",
      R"({ "type": "suite", "event": "started", "test_count": 0, )"
      R"("shuffle_seed": 18446744073709551615 })",
  };
  expect_lines(out, lines);
}

TEST(JsonReport, RunFinishSaysOkWithoutFailures) {
  RecordingOutput out;
  auto report = make_json_report(out);
  RunTally tally = tally_of(3, 1, 0, 1);
  // A measured benchmark is neither passed nor failed, so it does not touch the verdict; only
  // `failed` and a write error do.
  tally.measured = 1;
  tally.exec_time = seconds(2);
  const RunVerdict finished = report->on_run_finish(tally);
  // Without a time the member is left out altogether, not written as 0 or null. The same report
  // may finish twice here because it keeps no state of the run.
  tally.exec_time.reset();
  const RunVerdict without_time = report->on_run_finish(tally);

  EXPECT_TRUE(finished.success);
  EXPECT_FALSE(finished.error);
  EXPECT_TRUE(without_time.success);
  const std::vector<std::string> lines = {
      R"({ "type": "suite", "event": "ok", "passed": 1, "failed": 0, "ignored": 1, )"
      R"("measured": 1, "filtered_out": 0, "exec_time": 2 })",
      R"({ "type": "suite", "event": "ok", "passed": 1, "failed": 0, "ignored": 1, )"
      R"("measured": 1, "filtered_out": 0 })",
  };
  expect_lines(out, lines);
}

// One call of on_result and the line it must give. `info` also supplies the ignore message,
// `output` is what the test printed, and `line` leaves out the line feed.
struct ResultCase {
  const char* label;
  TestCaseInfo info;
  CaseOutcome outcome;
  std::optional<nanoseconds> exec_time;
  std::string output;
  bool show_output;
  std::string line;
};

// A rate of 0 means that there is none: the line then has no "mib_per_second" member. The sum is
// filled in although the JSON line does not carry it.
BenchFigures figures(double median, double deviation, std::uint64_t mb_per_second) {
  BenchFigures bench;
  bench.median = median;
  bench.deviation = deviation;
  bench.mb_per_second = mb_per_second;
  bench.sum = median * 10;
  return bench;
}

// The table walks through the branches of on_result. Members keep a fixed order: name, event,
// time, output, then either a message or a reason. A time limit, for example, gives the event
// "failed", "exec_time" 61, the output and last the reason. An ignored test with an empty message
// still gets "message": "", unlike one that has no message.
TEST(JsonReport, ResultLines) {
  const TestCaseInfo t = test_info("t");
  // The UTF-8 form of U+FFFD, the replacement character. In the invalid output below, \xFF, \xFE
  // and the cut-off \xC3 at the end each turn into one of these.
  const std::string R = "\xEF\xBF\xBD";
  // Benchmark lines are finished before times and output are looked at, so the 5 microseconds and
  // "ignored output" vanish even with show_output on. The name with \x01 is split into two
  // literals because a hex escape takes in every hex digit after it: `\x01d` would be read as one
  // escape.
  const ResultCase cases[] = {
      {"ok hides output", t, CaseOutcome::ok(), std::nullopt, "said something\n", false,
       R"({ "type": "test", "name": "t", "event": "ok" })"},
      {"ok shows output with --show-output", t, CaseOutcome::ok(), std::nullopt, "said\n", true,
       R"({ "type": "test", "name": "t", "event": "ok", "stdout": "said\n" })"},
      {"ok with --show-output but no output", t, CaseOutcome::ok(), std::nullopt, "", true,
       R"({ "type": "test", "name": "t", "event": "ok" })"},
      {"exactly 2 seconds", t, CaseOutcome::ok(), seconds(2), "", false,
       R"({ "type": "test", "name": "t", "event": "ok", "exec_time": 2 })"},
      {"1.5 milliseconds", t, CaseOutcome::ok(), microseconds(1500), "", false,
       R"({ "type": "test", "name": "t", "event": "ok", "exec_time": 0.0015 })"},
      {"zero time is still a time", t, CaseOutcome::ok(), nanoseconds(0), "", false,
       R"({ "type": "test", "name": "t", "event": "ok", "exec_time": 0 })"},
      {"failed without output", t, CaseOutcome::failed(), std::nullopt, "", false,
       R"({ "type": "test", "name": "t", "event": "failed" })"},
      {"failed with one line", t, CaseOutcome::failed(), milliseconds(250), "boom\n", false,
       R"({ "type": "test", "name": "t", "event": "failed", "exec_time": 0.25, "stdout": "boom\n" })"},
      {"failed with message", t, CaseOutcome::failed_with("exit code 1\n\"expected\" 0"),
       milliseconds(3), "out\tput", false,
       R"({ "type": "test", "name": "t", "event": "failed", "exec_time": 0.003, "stdout": "out\tput", )"
       R"("message": "exit code 1\n\"expected\" 0" })"},
      {"failed with message, no output", t, CaseOutcome::failed_with("m"), std::nullopt, "", false,
       R"({ "type": "test", "name": "t", "event": "failed", "message": "m" })"},
      {"time limit", t, CaseOutcome::time_limit_exceeded(), seconds(61), "slow\n", false,
       R"({ "type": "test", "name": "t", "event": "failed", "exec_time": 61, "stdout": "slow\n", )"
       R"("reason": "time limit exceeded" })"},
      {"ignored without message", t, CaseOutcome::ignored(), std::nullopt, "", false,
       R"({ "type": "test", "name": "t", "event": "ignored" })"},
      {"ignored with message", ignored_info("t", "needs a \\ network"), CaseOutcome::ignored(),
       std::nullopt, "", false,
       R"({ "type": "test", "name": "t", "event": "ignored", "message": "needs a \\ network" })"},
      {"ignored with an empty message", ignored_info("t", ""), CaseOutcome::ignored(), std::nullopt,
       "", false, R"({ "type": "test", "name": "t", "event": "ignored", "message": "" })"},
      {"nasty name",
       test_info("a\tb\"c\x01"
                 "d/e\x7f"),
       CaseOutcome::ok(), std::nullopt, "", false,
       R"({ "type": "test", "name": "a\tb\"c\u0001d/e\u007f", "event": "ok" })"},
      {"invalid UTF-8 output", t, CaseOutcome::failed(), std::nullopt, "bad \xFF\xFE end\xC3",
       false,
       R"({ "type": "test", "name": "t", "event": "failed", "stdout": "bad )" + R + R + " end" + R +
           "\" }"},
      {"escape bytes in output", t, CaseOutcome::failed(), std::nullopt, "\x1b[31mred\x1b[0m\r\n",
       false,
       R"({ "type": "test", "name": "t", "event": "failed", "stdout": "\u001b[31mred\u001b[0m\r\n" })"},
      {"UTF-8 output passes", t, CaseOutcome::failed(), std::nullopt, "caf\xC3\xA9 \xE2\x9C\x93",
       false,
       "{ \"type\": \"test\", \"name\": \"t\", \"event\": \"failed\", \"stdout\": \"caf\xC3\xA9 "
       "\xE2\x9C\x93\" }"},
      {"benchmark with MB/s", test_info("bench_deliver"),
       CaseOutcome::benchmarked(figures(1234.5, 17, 250)), microseconds(5), "ignored output", true,
       R"({ "type": "bench", "name": "bench_deliver", "median": 1234.5, "deviation": 17, )"
       R"("mib_per_second": 250 })"},
      {"benchmark without MB/s", test_info("bench_deliver"),
       CaseOutcome::benchmarked(figures(0.000123, 0, 0)), std::nullopt, "", false,
       R"({ "type": "bench", "name": "bench_deliver", "median": 0.000123, "deviation": 0 })"},
      {"benchmark figures JSON cannot hold", test_info("b"),
       CaseOutcome::benchmarked(figures(std::numeric_limits<double>::quiet_NaN(),
                                        std::numeric_limits<double>::infinity(), 0)),
       std::nullopt, "", false,
       R"({ "type": "bench", "name": "b", "median": null, "deviation": null })"},
  };
  // A new output and report for each row keep the rows independent, so each must leave exactly one
  // write.
  for (const auto& c : cases) {
    RecordingOutput out;
    // Only show_output is given; report_times keeps its default of true, which the rows that
    // expect "exec_time" depend on.
    auto report = make_json_report(out, JsonConfig{c.show_output});
    RunTally tally;
    EXPECT_FALSE(report->on_result(c.info, RunKind::Test, c.outcome, c.exec_time,
                                   CapturedOutput(c.output), tally))
        << c.label;
    // An assertion, since the next line reads writes[0].
    ASSERT_EQ(out.writes.size(), 1u) << c.label;
    EXPECT_TRUE(same_bytes(out.writes[0], c.line + "\n")) << c.label;
  }
}

// A time measured for another report (the detailed JUnit document) is not
// this one's to show when the run does not report times.
TEST(JsonReport, ResultLinesWithoutReportedTimesCarryNone) {
  RecordingOutput out;
  // The second false turns off report_times. The 250 ms are still handed over below but must not
  // be written, while the output is unaffected. This setting governs the times of results only:
  // the suite's closing line carries a time whenever its tally has one.
  auto report = make_json_report(out, JsonConfig{false, false});
  const RunTally tally;
  EXPECT_FALSE(report->on_result(test_info("t"), RunKind::Test, CaseOutcome::failed(),
                                 milliseconds(250), CapturedOutput("boom\n"), tally));
  ASSERT_EQ(out.writes.size(), 1u);
  EXPECT_TRUE(same_bytes(out.writes[0],
                         R"({ "type": "test", "name": "t", "event": "failed", "stdout": "boom\n" })"
                         "\n"));
}

TEST(JsonReport, LineAfterAHugeOneIsWhole) {
  RecordingOutput out;
  auto report = make_json_report(out);
  const TestCaseInfo t = test_info("t");
  // 3 MiB, or 3,145,728 bytes, so that the line cannot be built in one small buffer. The report
  // reuses its buffer from line to line, and the short timeout line that follows would show any
  // remains of this one.
  const std::string big(3 << 20, 'x');
  EXPECT_FALSE(report->on_result(t, RunKind::Test, CaseOutcome::failed(), std::nullopt,
                                 CapturedOutput(big), {}));
  EXPECT_FALSE(report->on_timeout(t));
  // Two lines, two recorded entries: however many chunks the first line took, it counts as one
  // unit of the output.
  const std::vector<std::string> lines = {
      R"({ "type": "test", "name": "t", "event": "failed", "stdout": ")" + big + "\" }",
      R"({ "type": "test", "event": "timeout", "name": "t" })",
  };
  expect_lines(out, lines);
}

// A line of many chunks, with escapes and bytes that are not UTF-8 on both
// sides of the chunks' boundaries, is the one-pass escaping of its output.
TEST(JsonReport, LineOfManyChunksIsEscapedWhole) {
  std::string big;
  // The loop stops once the text has reached 2 MiB, so the last piece may carry it a little past
  // that size.
  for (std::size_t i = 0; big.size() < (std::size_t{2} << 20); ++i) {
    // Three kinds of piece take turns: quotes and a line feed that need escaping, a whole
    // three-byte character followed by a stray \xFF and a tab, and the first two bytes of that
    // character alone. What follows a cut-off character is an 'x' or a quote, so it is not
    // completed by accident.
    big += i % 3 == 0 ? "\"q\"\n" : i % 3 == 1 ? "\xE2\x82\xAC\xFF\t" : "\xE2\x82";
    // The filler's length runs from 0 to 88, so the pieces fall at shifting distances. As 3 and 89
    // share no factor, the pattern repeats only after 267 steps, or 12,727 bytes. That is an odd
    // number, so repeats also land at different offsets within chunks whose size is a power of
    // two.
    big.append(i % 89, 'x');
  }
  RecordingOutput out;
  auto report = make_json_report(out);
  const TestCaseInfo t = test_info("t");
  EXPECT_FALSE(report->on_result(t, RunKind::Test, CaseOutcome::failed(), std::nullopt,
                                 CapturedOutput(big), {}));
  // The expected text comes from a separate escaping routine that handles the output in one pass,
  // so a sequence broken at a chunk's edge would differ from it.
  expect_lines(out, {R"({ "type": "test", "name": "t", "event": "failed", "stdout": ")" +
                     escaping_oracle::json_text(big) + "\" }"});
}

TEST(JsonReport, WriteErrorsComeBack) {
  RecordingOutput out;
  auto report = make_json_report(out);
  const std::error_code broken_pipe = std::make_error_code(std::errc::broken_pipe);
  // Set before the first event, so every operation below meets the failing output. JsonReport
  // remembers no earlier error: each call tries to write its line and returns what that attempt
  // gave.
  out.fail_with(broken_pipe);
  const TestCaseInfo t = test_info("t");
  const RunTally tally;

  EXPECT_EQ(report->on_discovery_start(), broken_pipe);
  EXPECT_EQ(report->on_test_discovered(t, "test"), broken_pipe);
  EXPECT_EQ(report->on_discovery_finish({}), broken_pipe);
  EXPECT_EQ(report->on_run_start(1, std::nullopt), broken_pipe);
  EXPECT_EQ(report->on_test_start(t, RunKind::Test), broken_pipe);
  EXPECT_EQ(report->on_timeout(t), broken_pipe);
  EXPECT_EQ(
      report->on_result(t, RunKind::Test, CaseOutcome::ok(), std::nullopt, CapturedOutput(), tally),
      broken_pipe);
  // No failed test was counted, so it is the write error alone that makes `success` false: a run
  // whose closing line was lost must not be taken for a success.
  const RunVerdict verdict = report->on_run_finish(tally);
  EXPECT_EQ(verdict.error, broken_pipe);
  EXPECT_FALSE(verdict.success);
}

}  // namespace
}  // namespace runner
