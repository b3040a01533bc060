/*
 * Pins down the exact text of the terse report, from the run's first line to its summary, and how
 * it reacts to failing writes. A fixture joins a recording output, a report and a driver that
 * plays events into it; the recorded text shows colour as marks such as {green:.}, so colour and
 * wording are compared together. Many tests run with the multithreaded setting on, and those where
 * the setting could matter repeat the run with both values.
 */
#include <gtest/gtest.h>

#include "runner/console_report_testing.hpp"
#include "runner/report_terse.hpp"

namespace runner {
namespace {

using std::chrono::milliseconds;
using testing::ignored_info;
using testing::kWholeRunExampleEnd;
using testing::lines_of;
using testing::play_whole_run_example;
using testing::RecordingOutput;
using testing::RunDriver;
using testing::test_info;

// Member order matters: the report keeps a reference to out and the driver is given the report, so
// out has to be constructed first and destroyed last.
struct TerseFixture {
  explicit TerseFixture(TerseConfig config = {})
      : report(make_terse_report(out, config)), run(*report) {}
  RecordingOutput out;
  std::unique_ptr<ReportSink> report;
  RunDriver run;
};

// The width only affects the labels of measured benchmarks, so tests without one can leave it at
// the default.
TerseConfig threads(bool multithreaded, std::size_t name_width = 18) {
  TerseConfig config;
  config.multithreaded = multithreaded;
  config.name_width = name_width;
  return config;
}

std::string repeated(std::string_view piece, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

TEST(TerseReport, RunStartLineAsPretty) {
  TerseFixture terse;
  ASSERT_FALSE(terse.run.start(9, 42));
  EXPECT_EQ(terse.out.text(), "\nrunning 9 tests (shuffle seed: 42)\n");
}

// Nine marks do not fill a line of 87, so no progress counter appears, and the line break after
// them is the one that opens the summary. The 900 ms of each test is not shown, while the run's
// 2530 ms becomes 2.53s.
TEST(TerseReport, NinePassingTestsShareOneLine) {
  for (const bool multithreaded : {false, true}) {
    TerseFixture terse(threads(multithreaded));
    ASSERT_FALSE(terse.run.start(9));
    for (int i = 0; i < 9; ++i) {
      ASSERT_FALSE(
          terse.run.run(test_info("t" + std::to_string(i)), CaseOutcome::ok(), milliseconds(900)));
    }
    const RunVerdict verdict = terse.run.finish(milliseconds(2530));
    EXPECT_TRUE(verdict.success);
    EXPECT_EQ(terse.out.text(),
              "\nrunning 9 tests\n" + repeated("{green:.}", 9) +
                  "\ntest result: {green:ok}. 9 passed; 0 failed; 0 ignored; 0 measured; "
                  "0 filtered out; finished in 2.53s\n\n");
  }
}

// Ignored tests count towards the line just as passing ones do. The second line holds 13 dots, the
// mark of test 100 and 73 dots, which is 87 again, so its counter reads 174. The last 26 marks
// stay without a counter because the run is not finished here.
TEST(TerseReport, ProgressCounterEvery87ShortResults) {
  TerseFixture terse(threads(true));
  ASSERT_FALSE(terse.run.start(200));
  for (int i = 0; i < 200; ++i) {
    const TestCaseInfo info = test_info("t" + std::to_string(i));
    if (i == 100) {
      ASSERT_FALSE(terse.run.result(ignored_info(info.name, "slow"), CaseOutcome::ignored()));
    } else {
      ASSERT_FALSE(terse.run.result(info, CaseOutcome::ok()));
    }
  }
  const std::string dot = "{green:.}";
  EXPECT_EQ(terse.out.text(), "\nrunning 200 tests\n" + repeated(dot, 87) + " 87/200\n" +
                                  repeated(dot, 13) + "{yellow:i}" + repeated(dot, 73) +
                                  " 174/200\n" + repeated(dot, 26));
}

// The counter is written before the failure itself is counted: a, b and c give 3/10 although d is
// already the fourth result. Failures do count afterwards, so d, e and f bring the next counter to
// 6/10.
TEST(TerseReport, FailureEndsALineOfShortResults) {
  TerseFixture terse(threads(true));
  ASSERT_FALSE(terse.run.start(10));
  ASSERT_FALSE(terse.run.result(test_info("a"), CaseOutcome::ok()));
  ASSERT_FALSE(terse.run.result(test_info("b"), CaseOutcome::ignored()));
  ASSERT_FALSE(terse.run.result(test_info("c"), CaseOutcome::ok()));
  ASSERT_FALSE(terse.run.result(test_info("d"), CaseOutcome::failed()));
  // At the start of a line a failure writes no counter.
  ASSERT_FALSE(terse.run.result(test_info("e"), CaseOutcome::failed_with("why")));
  ASSERT_FALSE(terse.run.result(test_info("f"), CaseOutcome::ok()));
  ASSERT_FALSE(
      terse.run.result(test_info("g"), CaseOutcome::time_limit_exceeded(), milliseconds(5000)));
  EXPECT_EQ(terse.out.text(),
            "\nrunning 10 tests\n"
            "{green:.}{yellow:i}{green:.} 3/10\n"
            "d --- {red:FAILED}\n"
            "e --- {red:FAILED}\n"
            "{green:.} 6/10\n"
            "g --- {red:FAILED}\n");
}

// The 87th mark writes the counter and sets the column back to zero, so the failure that follows
// finds itself at the start of a line.
TEST(TerseReport, FailureRightAfterAFullLineWritesNoSecondCounter) {
  TerseFixture terse(threads(true));
  ASSERT_FALSE(terse.run.start(88));
  for (int i = 0; i < 87; ++i) ASSERT_FALSE(terse.run.result(test_info("t"), CaseOutcome::ok()));
  ASSERT_FALSE(terse.run.result(test_info("last"), CaseOutcome::failed()));
  EXPECT_EQ(terse.out.text(),
            "\nrunning 88 tests\n" + repeated("{green:.}", 87) + " 87/88\nlast --- {red:FAILED}\n");
}

// A width of 30, a should-panic setting and a benchmark run as a test are all given, yet the line
// holds only the name and the word, since failure lines do not go through the label code.
TEST(TerseReport, FailureLineIsNeverPaddedAndHasNoMode) {
  TerseFixture terse(threads(false, 30));
  TestCaseInfo info = test_info("panics");
  info.should_panic.kind = ShouldPanicKind::Yes;
  ASSERT_FALSE(
      terse.run.run(info, CaseOutcome::failed(), std::nullopt, "", RunKind::BenchmarkAsTest));
  EXPECT_EQ(terse.out.text(), "panics --- {red:FAILED}\n");
}

// The failed count of 1 opens the block, but a test over its limit is not among the listed
// failures, so both headings stand with nothing below them. Its captured output is not shown
// either.
TEST(TerseReport, TimeLimitFailureLeavesTheFailuresBlockEmpty) {
  TerseFixture terse(threads(true));
  ASSERT_FALSE(terse.run.start(1));
  ASSERT_FALSE(terse.run.result(test_info("slow"), CaseOutcome::time_limit_exceeded(),
                                milliseconds(3000), "printed\n"));
  const RunVerdict verdict = terse.run.finish(milliseconds(3010));
  EXPECT_FALSE(verdict.error);
  EXPECT_FALSE(verdict.success);
  EXPECT_EQ(terse.out.text(),
            "\nrunning 1 test\n"
            "slow --- {red:FAILED}\n"
            "\nfailures:\n"
            "\nfailures:\n"
            "\ntest result: {red:FAILED}. 0 passed; 1 failed; 0 ignored; 0 measured; "
            "0 filtered out; finished in 3.01s\n\n");
}

// Only tests with captured output get a section, but the closing list names each passed test,
// sorted: chatty comes before quiet though it was reported later. The test over its limit is in
// the failed count of 2 but not in the list.
TEST(TerseReport, ShowOutputAndFailuresBlocks) {
  TerseConfig config = threads(true);
  config.show_output = true;
  TerseFixture terse(config);
  ASSERT_FALSE(terse.run.start(4));
  ASSERT_FALSE(terse.run.result(test_info("quiet"), CaseOutcome::ok()));
  ASSERT_FALSE(terse.run.result(test_info("chatty"), CaseOutcome::ok(), std::nullopt, "hello"));
  // The byte C0 is not valid UTF-8, and the report shows it as the replacement character, the
  // three bytes EF BF BD.
  ASSERT_FALSE(terse.run.result(test_info("bad"), CaseOutcome::failed_with("m"), std::nullopt,
                                "\xC0oops\n"));
  ASSERT_FALSE(terse.run.result(test_info("over"), CaseOutcome::time_limit_exceeded()));
  // Drops the marks and failure lines, so that the comparison covers only what finishing the run
  // writes.
  terse.out.clear();
  ASSERT_FALSE(terse.run.finish(std::nullopt).error);
  EXPECT_EQ(terse.out.text(),
            "\nsuccesses:\n\n---- chatty stdout ----\nhello\n\nsuccesses:\n    chatty\n    quiet\n"
            "\nfailures:\n\n---- bad stdout ----\n\xEF\xBF\xBDoops\nnote: m\n\nfailures:\n    bad\n"
            "\ntest result: {red:FAILED}. 2 passed; 2 failed; 0 ignored; 0 measured; "
            "0 filtered out\n\n");
}

// The message needs a run size of 1, exactly one ignored test and a message on it. The second case
// lacks the message, and the third has two tests, so neither adds a tail. Ignored tests alone
// still leave the run successful.
TEST(TerseReport, IgnoreMessageOfTheOnlyTest) {
  const struct {
    const char* label;
    std::size_t run_size;
    std::optional<std::string> message;
    bool second_ignored;
    const char* tail;
  } cases[] = {
      {"one test with message", 1, "needs network", false,
       "test: lonely, ignore_message: needs network\n\n"},
      {"one test without message", 1, std::nullopt, false, ""},
      {"two tests", 2, "needs network", true, ""},
  };
  for (const auto& c : cases) {
    TerseFixture terse(threads(true));
    ASSERT_FALSE(terse.run.start(c.run_size));
    ASSERT_FALSE(terse.run.result(ignored_info("lonely", c.message), CaseOutcome::ignored()));
    if (c.second_ignored) {
      ASSERT_FALSE(terse.run.result(ignored_info("other", c.message), CaseOutcome::ignored()));
    }
    terse.out.clear();
    EXPECT_TRUE(terse.run.finish(std::nullopt).success);
    const std::string counts =
        c.second_ignored ? "0 passed; 0 failed; 2 ignored" : "0 passed; 0 failed; 1 ignored";
    EXPECT_EQ(terse.out.text(),
              "\ntest result: {green:ok}. " + counts + "; 0 measured; 0 filtered out\n\n" + c.tail)
        << c.label;
  }
}

// The expected text is the same for both settings, though the label is written at the test's start
// in a serial run and with the result in a multithreaded one. The seven-letter name is padded with
// five spaces to reach 12. The benchmark changes neither the column nor the done count, so the
// failure after it still ends the line of a and b, with 2/4 rather than 3/4.
TEST(TerseReport, MeasuredBenchmarkGetsAPaddedLineAndLeavesCountersAlone) {
  BenchFigures figures;
  figures.median = 1234567.891;
  figures.deviation = 1005.5;
  for (const bool multithreaded : {false, true}) {
    TerseFixture terse(threads(multithreaded, 12));
    ASSERT_FALSE(terse.run.start(4));
    ASSERT_FALSE(terse.run.run(test_info("a"), CaseOutcome::ok()));
    ASSERT_FALSE(terse.run.run(test_info("b"), CaseOutcome::ok(), std::nullopt, "",
                               RunKind::BenchmarkAsTest));
    ASSERT_FALSE(terse.run.run(test_info("bench_x"), CaseOutcome::benchmarked(figures),
                               milliseconds(5), "", RunKind::Benchmark));
    ASSERT_FALSE(terse.run.run(test_info("c"), CaseOutcome::failed()));
    EXPECT_EQ(terse.out.text(),
              "\nrunning 4 tests\n"
              "{green:.}{green:.}"
              "test bench_x      ... {cyan:bench}:   1,234,567.89 ns/iter (+/- 1,005.50)\n"
              " 2/4\n"
              "c --- {red:FAILED}\n")
        << "multithreaded " << multithreaded;
  }
}

// A benchmark run as a test is silent at its start too; only a measured one writes its label
// there.
TEST(TerseReport, SerialRunWritesNothingAtTestStart) {
  TerseFixture terse(threads(false));
  ASSERT_FALSE(terse.run.test_start(test_info("a")));
  ASSERT_FALSE(terse.run.test_start(test_info("b"), RunKind::BenchmarkAsTest));
  EXPECT_EQ(terse.out.text(), "");
}

TEST(TerseReport, TimeoutLine) {
  TerseFixture terse(threads(true));
  ASSERT_FALSE(terse.report->on_timeout(test_info("golden_deliver")));
  EXPECT_EQ(terse.out.text(), "test golden_deliver has been running for over 60 seconds\n");
}

// The run of play_whole_run_example.
TEST(TerseReport, WholeRunExample) {
  TerseFixture terse(threads(true));
  EXPECT_FALSE(play_whole_run_example(terse.run).success);
  std::vector<std::string> expected = {
      "",
      "running 2 tests",
      "{green:.} 1/2",
      "golden_setup --- {red:FAILED}",
  };
  // The ending comes from the shared example, so only the lines particular to the terse form are
  // spelled out above.
  expected.insert(expected.end(), kWholeRunExampleEnd.begin(), kWholeRunExampleEnd.end());
  EXPECT_EQ(lines_of(terse.out.text()), expected);
  EXPECT_EQ(terse.out.text().back(), '\n');
}

// The tally is filled in to show that its totals stay out of the text: finishing a discovery
// writes nothing.
TEST(TerseReport, ListingWritesEntriesWithoutTotals) {
  TerseFixture terse;
  DiscoveryTally tally;
  ASSERT_FALSE(terse.report->on_discovery_start());
  ASSERT_FALSE(terse.report->on_test_discovered(test_info("golden_setup"), "test"));
  ASSERT_FALSE(terse.report->on_test_discovered(test_info("bench_fast"), "benchmark"));
  tally.tests = 1;
  tally.benchmarks = 1;
  ASSERT_FALSE(terse.report->on_discovery_finish(tally));
  EXPECT_EQ(terse.out.text(), "golden_setup: test\nbench_fast: benchmark\n");
}

// Plays a run that reaches nearly every kind of write the report makes, and returns the first
// error. The verdict is set only if the run gets as far as finishing; before that the caller's
// value stays untouched.
std::error_code drive_full_run(ReportSink& report, RunVerdict& verdict) {
  RunDriver run(report);
  BenchFigures figures;
  figures.median = 3;
  // A run size of 1 with one ignored test brings the ignore-message line.
  if (auto e = run.start(1)) return e;
  // One more than a full line: the 87th mark writes a counter by itself, and the 88th, with the
  // ignored test after it, leaves an open line for the failure to end. Both places that write a
  // counter are thus reached.
  for (int i = 0; i < 88; ++i) {
    if (auto e = run.run(test_info("p"), CaseOutcome::ok())) return e;
  }
  if (auto e = run.run(ignored_info("i", "why"), CaseOutcome::ignored())) return e;
  if (auto e = report.on_timeout(test_info("f"))) return e;
  if (auto e = run.run(test_info("f"), CaseOutcome::failed(), std::nullopt, "out")) return e;
  if (auto e = run.run(test_info("e"), CaseOutcome::benchmarked(figures), std::nullopt, "",
                       RunKind::Benchmark))
    return e;
  verdict = run.finish(milliseconds(5));
  return verdict.error;
}

// A first run without failures counts the writes, then the same run is repeated with each write
// failing in turn, counted from 1. This relies on both runs making the same writes in the same
// order.
TEST(TerseReport, WriteErrorStopsTheOperationAtOnce) {
  for (const bool multithreaded : {false, true}) {
    TerseConfig config = threads(multithreaded, 4);
    config.show_output = true;
    RecordingOutput counting;
    RunVerdict verdict;
    ASSERT_FALSE(drive_full_run(*make_terse_report(counting, config), verdict));
    // Makes sure the run reached the ignore message, the last thing written at the end, so that
    // its write is among those made to fail.
    ASSERT_NE(counting.text().find("ignore_message: why"), std::string::npos);
    const std::size_t total = counting.writes();
    for (std::size_t failing = 1; failing <= total; ++failing) {
      RecordingOutput out;
      out.fail_write(failing);
      RunVerdict failed_verdict;
      EXPECT_EQ(drive_full_run(*make_terse_report(out, config), failed_verdict),
                RecordingOutput::failure())
          << "write " << failing;
      // The failing write is itself counted, so an equal number means nothing was attempted after
      // it.
      EXPECT_EQ(out.writes(), failing) << "write " << failing;
      EXPECT_EQ(out.writes_after_failure(), 0u) << "write " << failing;
      EXPECT_FALSE(failed_verdict.success);
    }
  }
}

}  // namespace
}  // namespace runner
