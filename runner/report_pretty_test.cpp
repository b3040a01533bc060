/*
 * Checks the exact text the pretty report produces, by playing runs and listings into it and
 * comparing what a recording output received. Coloured pieces are recorded as {colour:text}, so
 * one string comparison covers wording, spacing and colour together. Most run events go through a
 * driver that also keeps the tally given to the report at the end, while listing and timeout calls
 * go to the report directly. Tests of the closing blocks clear the recorded text just before
 * finishing, which leaves only the end of the run to compare. The last test makes the writes fail
 * one after another to see that errors stop the run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/console_report_testing.hpp"
#include "runner/number_forms.hpp"
#include "runner/report_pretty.hpp"
#include "runner/suite_names_testing.hpp"

namespace runner {
namespace {

using std::chrono::milliseconds;
using testing::ignored_info;
using testing::kSuiteNames;
using testing::kWholeRunExampleEnd;
using testing::lines_of;
using testing::play_whole_run_example;
using testing::RecordingOutput;
using testing::RunDriver;
using testing::test_info;

// Wires a report to a recording output and a driver, so a test can act through run and read the
// result from out.
struct PrettyFixture {
  explicit PrettyFixture(PrettyConfig config = {})
      : report(make_pretty_report(out, config)), run(*report) {}
  // Declaration order matters: members are initialised in this order, and the report is created
  // from out, then the driver from the report. Destruction runs backwards, so the output outlives
  // the report that writes to it.
  RecordingOutput out;
  std::unique_ptr<ReportSink> report;
  RunDriver run;
};

// The width only shows in tests that run a measured benchmark; the others can leave the default.
PrettyConfig threads(bool multithreaded, std::size_t name_width = 18) {
  PrettyConfig config;
  config.multithreaded = multithreaded;
  config.name_width = name_width;
  return config;
}

// Each pair is the warning limit followed by the critical one. The three kinds get different
// limits, so a lookup under the wrong kind would change the colour a test expects.
TimeSettings sample_time_settings() {
  TimeSettings settings;
  settings.unit = {milliseconds(100), milliseconds(200)};
  settings.integration = {milliseconds(1000), milliseconds(2000)};
  settings.doctest = {milliseconds(10), milliseconds(20)};
  return settings;
}

// Only a count of 1 takes the singular, so 0 is "0 tests". The last seed is the largest 64-bit
// unsigned value and would come out negative if it were printed as signed.
TEST(PrettyReport, RunStartLine) {
  const struct {
    std::size_t count;
    std::optional<std::uint64_t> seed;
    const char* line;
  } cases[] = {
      {0, std::nullopt, "\nrunning 0 tests\n"},
      {1, std::nullopt, "\nrunning 1 test\n"},
      {9, std::nullopt, "\nrunning 9 tests\n"},
      {9, 42, "\nrunning 9 tests (shuffle seed: 42)\n"},
      {1, 18446744073709551615u, "\nrunning 1 test (shuffle seed: 18446744073709551615)\n"},
  };
  for (const auto& c : cases) {
    // A new fixture per case, since the output accumulates text and the comparison is against all
    // of it.
    PrettyFixture pretty;
    ASSERT_FALSE(pretty.run.start(c.count, c.seed));
    EXPECT_EQ(pretty.out.text(), c.line);
  }
}

TEST(PrettyReport, RunWithNoTestSucceedsWithZeroCounts) {
  PrettyFixture pretty(threads(true));
  ASSERT_FALSE(pretty.run.start(0));
  // Set by hand on the driver's tally, as no call in this test filters anything out. The 4 ms
  // below show as 0.00s because the summary keeps two decimals.
  pretty.run.tally().filtered_out = 9;
  const RunVerdict verdict = pretty.run.finish(milliseconds(4));
  EXPECT_FALSE(verdict.error);
  EXPECT_TRUE(verdict.success);
  EXPECT_EQ(pretty.out.text(),
            "\nrunning 0 tests\n"
            "\ntest result: {green:ok}. 0 passed; 0 failed; 0 ignored; 0 measured; "
            "9 filtered out; finished in 0.00s\n\n");
}

// The text is compared after both calls, because the end result alone would not show when the
// label was written.
TEST(PrettyReport, SerialRunWritesLabelAtStartAndWordAtEnd) {
  PrettyFixture pretty(threads(false));
  const TestCaseInfo info = test_info("golden_setup");
  ASSERT_FALSE(pretty.run.test_start(info));
  EXPECT_EQ(pretty.out.text(), "test golden_setup ... ");
  ASSERT_FALSE(pretty.run.result(info, CaseOutcome::ok()));
  EXPECT_EQ(pretty.out.text(), "test golden_setup ... {green:ok}\n");
}

// Two tests are started and finish in the opposite order. Nothing may appear before the first
// result, and the lines must follow the order of the results, each with its own label.
TEST(PrettyReport, MultithreadedRunWritesWholeLineAtResult) {
  PrettyFixture pretty(threads(true));
  const TestCaseInfo first = test_info("golden_setup");
  const TestCaseInfo second = test_info("golden_stop_all");
  ASSERT_FALSE(pretty.run.test_start(first));
  ASSERT_FALSE(pretty.run.test_start(second));
  EXPECT_EQ(pretty.out.text(), "");
  ASSERT_FALSE(pretty.run.result(second, CaseOutcome::failed()));
  ASSERT_FALSE(pretty.run.result(first, CaseOutcome::ok()));
  EXPECT_EQ(pretty.out.text(),
            "test golden_stop_all ... {red:FAILED}\n"
            "test golden_setup ... {green:ok}\n");
}

// At most one mode is shown, even when several flags are set: should panic comes before compile
// fail, which comes before compile. The expected panic text "boom" does not appear in the label.
TEST(PrettyReport, LabelShowsModeOfTestsThatRun) {
  // Applies one change to a plain test named "t", so a case differs from the first one only by the
  // fields it sets.
  const auto with = [](auto change) {
    TestCaseInfo info = test_info("t");
    change(info);
    return info;
  };
  const struct {
    TestCaseInfo info;
    const char* line;
  } cases[] = {
      {test_info("t"), "test t ... {green:ok}\n"},
      {with([](TestCaseInfo& i) { i.should_panic.kind = ShouldPanicKind::Yes; }),
       "test t - should panic ... {green:ok}\n"},
      {with([](TestCaseInfo& i) {
         i.should_panic = {ShouldPanicKind::YesWithText, "boom"};
       }),
       "test t - should panic ... {green:ok}\n"},
      {with([](TestCaseInfo& i) {
         i.should_panic.kind = ShouldPanicKind::Yes;
         i.compile_fail = true;
       }),
       "test t - should panic ... {green:ok}\n"},
      {with([](TestCaseInfo& i) {
         i.compile_fail = true;
         i.compile_only = true;
       }),
       "test t - compile fail ... {green:ok}\n"},
      {with([](TestCaseInfo& i) { i.compile_only = true; }), "test t - compile ... {green:ok}\n"},
  };
  for (const auto& c : cases) {
    PrettyFixture pretty;
    ASSERT_FALSE(pretty.run.run(c.info, CaseOutcome::ok()));
    EXPECT_EQ(pretty.out.text(), c.line);
  }
}

// Both tests carry a mode flag that would show in the label if they ran, which proves that being
// ignored suppresses it. Only the first has a message, covering the two forms of the word.
TEST(PrettyReport, IgnoredTestShowsMessageAndNeverAMode) {
  TestCaseInfo slow = ignored_info("slow_one", "slow");
  slow.should_panic.kind = ShouldPanicKind::Yes;
  TestCaseInfo plain = ignored_info("plain_one", std::nullopt);
  plain.compile_only = true;
  PrettyFixture pretty;
  ASSERT_FALSE(pretty.run.run(slow, CaseOutcome::ignored()));
  ASSERT_FALSE(pretty.run.run(plain, CaseOutcome::ignored()));
  EXPECT_EQ(pretty.out.text(),
            "test slow_one ... {yellow:ignored, slow}\n"
            "test plain_one ... {yellow:ignored}\n");
}

// The message of a failed test must stay out of its line, so both kinds of failure give the same
// text. The median is rounded to two decimals, grouped by thousands and right-aligned to 14
// characters: "1,234,567.89" has 12, so two spaces of padding follow the ": ".
TEST(PrettyReport, ResultWords) {
  BenchFigures figures;
  figures.median = 1234567.891;
  figures.deviation = 5.5;
  const struct {
    CaseOutcome outcome;
    const char* line;
  } cases[] = {
      {CaseOutcome::ok(), "test t ... {green:ok}\n"},
      {CaseOutcome::failed(), "test t ... {red:FAILED}\n"},
      {CaseOutcome::failed_with("the message waits for the block"), "test t ... {red:FAILED}\n"},
      {CaseOutcome::ignored(), "test t ... {yellow:ignored}\n"},
      {CaseOutcome::time_limit_exceeded(), "test t ... {red:FAILED (time limit exceeded)}\n"},
      {CaseOutcome::benchmarked(figures),
       "test t ... {cyan:bench}:   1,234,567.89 ns/iter (+/- 5.50)\n"},
  };
  for (const auto& c : cases) {
    // In multithreaded mode on_result writes the label too, so a single call yields the whole line
    // without a start.
    PrettyFixture pretty(threads(true));
    ASSERT_FALSE(pretty.run.result(test_info("t"), c.outcome));
    EXPECT_EQ(pretty.out.text(), c.line);
  }
}

// With a width of 18, the 10 bytes of "bench_fast" get 8 spaces of padding, and the longer name is
// kept whole rather than cut. The same benchmark run as a test gets no padding, so the kind
// decides and not the name.
TEST(PrettyReport, OnlyMeasuredBenchmarksArePaddedToTheNameWidth) {
  BenchFigures figures;
  figures.median = 1005.5;
  figures.deviation = 12;
  figures.mb_per_second = 300;
  // The throughput part appears here because mb_per_second is set; the figures in ResultWords
  // leave it unset and end after the deviation.
  const std::string bench_line = "{cyan:bench}:       1,005.50 ns/iter (+/- 12.00) = 300 MB/s\n";
  const struct {
    std::string name;
    RunKind kind;
    CaseOutcome outcome;
    std::string line;
  } cases[] = {
      {"bench_fast", RunKind::Benchmark, CaseOutcome::benchmarked(figures),
       "test bench_fast         ... " + bench_line},
      {"a_name_longer_than_width", RunKind::Benchmark, CaseOutcome::benchmarked(figures),
       "test a_name_longer_than_width ... " + bench_line},
      {"bench_fast", RunKind::BenchmarkAsTest, CaseOutcome::ok(),
       "test bench_fast ... {green:ok}\n"},
      {"plain_test", RunKind::Test, CaseOutcome::ok(), "test plain_test ... {green:ok}\n"},
  };
  // The finished line has to be identical in both modes, although the label is written at the
  // start in one and at the result in the other.
  for (const bool multithreaded : {false, true}) {
    for (const auto& c : cases) {
      PrettyFixture pretty(threads(multithreaded, 18));
      const TestCaseInfo info = test_info(c.name);
      ASSERT_FALSE(pretty.run.run(info, c.outcome, std::nullopt, "", c.kind));
      EXPECT_EQ(pretty.out.text(), c.line) << c.name << " multithreaded " << multithreaded;
    }
  }
}

// A limit counts as reached when the time equals it: for integration tests 1000 ms is already
// yellow and 2000 ms already red, while 731 ms stays plain. A test of unknown kind has no limits
// here, so even 12 seconds is uncoloured. The ignored case has no time and therefore no mark,
// despite the settings being present.
TEST(PrettyReport, TimeMarksColouredByLimits) {
  const auto kind = [](TestKind k) {
    TestCaseInfo info = test_info("t");
    info.test_kind = k;
    return info;
  };
  const struct {
    TestCaseInfo info;
    CaseOutcome outcome;
    std::optional<std::chrono::nanoseconds> time;
    const char* line;
  } cases[] = {
      {kind(TestKind::Integration), CaseOutcome::ok(), milliseconds(731),
       "test t ... {green:ok} <0.731s>\n"},
      {kind(TestKind::Integration), CaseOutcome::ok(), milliseconds(1000),
       "test t ... {green:ok}{yellow: <1.000s>}\n"},
      {kind(TestKind::Integration), CaseOutcome::failed(), milliseconds(2000),
       "test t ... {red:FAILED}{red: <2.000s>}\n"},
      {kind(TestKind::Unit), CaseOutcome::ok(), milliseconds(150),
       "test t ... {green:ok}{yellow: <0.150s>}\n"},
      {kind(TestKind::Documentation), CaseOutcome::ok(), milliseconds(25),
       "test t ... {green:ok}{red: <0.025s>}\n"},
      {kind(TestKind::Unknown), CaseOutcome::ok(), std::chrono::seconds(12),
       "test t ... {green:ok} <12.000s>\n"},
      {kind(TestKind::Unit), CaseOutcome::time_limit_exceeded(), milliseconds(200),
       "test t ... {red:FAILED (time limit exceeded)}{red: <0.200s>}\n"},
      {kind(TestKind::Unit), CaseOutcome::ignored(), std::nullopt, "test t ... {yellow:ignored}\n"},
  };
  for (const auto& c : cases) {
    PrettyConfig config = threads(false);
    // Without this the report would write no mark at all, whatever time is passed.
    config.time_settings = sample_time_settings();
    PrettyFixture pretty(config);
    ASSERT_FALSE(pretty.run.run(c.info, c.outcome, c.time));
    EXPECT_EQ(pretty.out.text(), c.line);
  }
}

// A time is supplied, and a long one, so its absence from the line can only come from the missing
// settings.
TEST(PrettyReport, NoTimeMarkWithoutTimeSettings) {
  PrettyFixture pretty(threads(false));
  ASSERT_FALSE(pretty.run.run(test_info("t"), CaseOutcome::ok(), std::chrono::seconds(500)));
  EXPECT_EQ(pretty.out.text(), "test t ... {green:ok}\n");
}

// The notice is a complete line of its own and is written at once in a multithreaded run, without
// waiting for the test's result.
TEST(PrettyReport, TimeoutLine) {
  PrettyFixture pretty(threads(true));
  ASSERT_FALSE(pretty.report->on_timeout(test_info("golden_deliver")));
  EXPECT_EQ(pretty.out.text(), "test golden_deliver has been running for over 60 seconds\n");
}

// The summary counts the test as failed, yet the plain "failures" block must be absent, since its
// list is empty.
TEST(PrettyReport, TimeLimitFailuresHaveTheirOwnBlockOnly) {
  PrettyFixture pretty(threads(true));
  ASSERT_FALSE(pretty.run.start(1));
  ASSERT_FALSE(pretty.run.result(test_info("slow"), CaseOutcome::time_limit_exceeded(),
                                 std::nullopt, "took long\n"));
  // Drops the start line and the result line, so the comparison covers only what finish writes.
  pretty.out.clear();
  const RunVerdict verdict = pretty.run.finish(milliseconds(2530));
  EXPECT_FALSE(verdict.error);
  EXPECT_FALSE(verdict.success);
  EXPECT_EQ(pretty.out.text(),
            "\nfailures (time limit exceeded):\n"
            "\n---- slow stdout ----\ntook long\n\n"
            "\nfailures (time limit exceeded):\n"
            "    slow\n"
            "\ntest result: {red:FAILED}. 0 passed; 1 failed; 0 ignored; 0 measured; "
            "0 filtered out; finished in 2.53s\n\n");
}

// Outputs keep the order in which tests finished, while names are sorted by bytes, which puts
// "Mid" before "alpha". One newline is added after each output, ending zeta's unfinished line. A
// failure message follows the output as a note and is enough for a section by itself, as for
// "quiet"; "alpha" has neither and appears only among the names.
TEST(PrettyReport, FailuresBlockShowsOutputsInCompletionOrderAndNamesSorted) {
  PrettyFixture pretty(threads(true));
  ASSERT_FALSE(pretty.run.start(5));
  ASSERT_FALSE(pretty.run.result(test_info("zeta"), CaseOutcome::failed(), std::nullopt,
                                 "no newline at end"));
  ASSERT_FALSE(pretty.run.result(test_info("alpha"), CaseOutcome::failed(), std::nullopt, ""));
  ASSERT_FALSE(pretty.run.result(test_info("Mid"), CaseOutcome::failed_with("expected text"),
                                 std::nullopt, "printed\n"));
  ASSERT_FALSE(
      pretty.run.result(test_info("quiet"), CaseOutcome::failed_with("why"), std::nullopt, ""));
  ASSERT_FALSE(
      pretty.run.result(test_info("late"), CaseOutcome::time_limit_exceeded(), std::nullopt, ""));
  pretty.out.clear();
  // Without a duration the summary ends after the filtered count, with no "finished in" part.
  ASSERT_FALSE(pretty.run.finish(std::nullopt).error);
  EXPECT_EQ(pretty.out.text(),
            "\nfailures:\n"
            "\n"
            "---- zeta stdout ----\nno newline at end\n"
            "---- Mid stdout ----\nprinted\nnote: expected text\n"
            "---- quiet stdout ----\nnote: why\n"
            "\nfailures:\n"
            "    Mid\n    alpha\n    quiet\n    zeta\n"
            "\nfailures (time limit exceeded):\n"
            "\nfailures (time limit exceeded):\n"
            "    late\n"
            "\ntest result: {red:FAILED}. 0 passed; 5 failed; 0 ignored; 0 measured; "
            "0 filtered out\n\n");
}

// Plain byte order, independent of case rules and locale: "Z" (0x5A) comes before "a" (0x61), and
// after the shared "a" the order is "-" (0x2D), "B" (0x42), "_" (0x5F). The accented name starts
// with 0xC3 and must come last, which holds only if bytes compare as unsigned.
TEST(PrettyReport, NamesSortByBytes) {
  PrettyFixture pretty(threads(true));
  const std::vector<std::string> names = {"\xC3\xA9t\xC3\xA9", "z", "Z", "a_b", "a", "aB", "a-b"};
  for (const auto& name : names) {
    ASSERT_FALSE(pretty.run.result(test_info(name), CaseOutcome::failed()));
  }
  pretty.out.clear();
  ASSERT_FALSE(pretty.run.finish(std::nullopt).error);
  // No test had output, so the names list follows the block's heading directly.
  EXPECT_EQ(pretty.out.text(),
            "\nfailures:\n\nfailures:\n"
            "    Z\n    a\n    a-b\n    aB\n    a_b\n    z\n    \xC3\xA9t\xC3\xA9\n"
            "\ntest result: {red:FAILED}. 0 passed; 7 failed; 0 ignored; 0 measured; "
            "0 filtered out\n\n");
}

// 0xFF can never occur in UTF-8, and 0xE2 0x82 is the start of a three-byte sequence that the
// space cuts short. Each becomes one U+FFFD (EF BF BD), so the cut pair gives a single replacement
// and the text around it is kept.
TEST(PrettyReport, InvalidUtf8OutputShowsReplacementCharacters) {
  PrettyFixture pretty(threads(true));
  ASSERT_FALSE(pretty.run.result(test_info("bytes"), CaseOutcome::failed(), std::nullopt,
                                 "ok \xFF then \xE2\x82 cut\n"));
  pretty.out.clear();
  ASSERT_FALSE(pretty.run.finish(std::nullopt).error);
  EXPECT_EQ(pretty.out.text(),
            "\nfailures:\n"
            "\n---- bytes stdout ----\nok \xEF\xBF\xBD then \xEF\xBF\xBD cut\n\n"
            "\nfailures:\n    bytes\n"
            "\ntest result: {red:FAILED}. 0 passed; 1 failed; 0 ignored; 0 measured; "
            "0 filtered out\n\n");
}

// Successes get the same kind of block as failures, again with sorted names. As none of these
// tests printed anything, the block has no output sections.
TEST(PrettyReport, ShowOutputListsSuccessesBeforeFailures) {
  PrettyConfig config = threads(true);
  config.show_output = true;
  PrettyFixture pretty(config);
  ASSERT_FALSE(pretty.run.start(9));
  // Completion order differs from name order.
  const std::vector<std::string> completion_order(kSuiteNames.rbegin(), kSuiteNames.rend());
  for (const auto& name : completion_order) {
    ASSERT_FALSE(pretty.run.result(test_info(name), CaseOutcome::ok()));
  }
  pretty.out.clear();
  const RunVerdict verdict = pretty.run.finish(milliseconds(1234));
  EXPECT_TRUE(verdict.success);
  EXPECT_EQ(pretty.out.text(),
            "\nsuccesses:\n"
            "\nsuccesses:\n"
            "    golden_cleanup_session_empty\n    golden_deliver\n"
            "    golden_deliver_no_target\n    golden_list_empty\n"
            "    golden_session_resume_empty\n    golden_setup\n    golden_stop_all\n"
            "    golden_stop_nonexistent\n    golden_unknown_cmd\n"
            "\ntest result: {green:ok}. 9 passed; 0 failed; 0 ignored; 0 measured; "
            "0 filtered out; finished in 1.23s\n\n");
}

// Both blocks appear, successes first. The ignored test is counted in the summary but named in
// neither block.
TEST(PrettyReport, ShowOutputWithFailureAndOutputs) {
  PrettyConfig config = threads(true);
  config.show_output = true;
  PrettyFixture pretty(config);
  ASSERT_FALSE(pretty.run.result(test_info("passes"), CaseOutcome::ok(), std::nullopt, "hi\n"));
  ASSERT_FALSE(pretty.run.result(test_info("fails"), CaseOutcome::failed(), std::nullopt, "no\n"));
  ASSERT_FALSE(pretty.run.result(test_info("skipped"), CaseOutcome::ignored(), std::nullopt, ""));
  pretty.run.tally().filtered_out = 2;
  pretty.out.clear();
  ASSERT_FALSE(pretty.run.finish(std::nullopt).error);
  EXPECT_EQ(pretty.out.text(),
            "\nsuccesses:\n\n---- passes stdout ----\nhi\n\n\nsuccesses:\n    passes\n"
            "\nfailures:\n\n---- fails stdout ----\nno\n\n\nfailures:\n    fails\n"
            "\ntest result: {red:FAILED}. 1 passed; 1 failed; 1 ignored; 0 measured; "
            "2 filtered out\n\n");
}

// A measured benchmark has its own count and is not added to the passed ones, and the run still
// succeeds. Its captured output "dropped" must not turn up anywhere. The width of 10 pads "b" with
// 9 spaces and leaves the ordinary test "a" alone.
TEST(PrettyReport, MeasuredBenchmarksCountInSummary) {
  PrettyFixture pretty(threads(false, 10));
  BenchFigures figures;
  figures.median = 12;
  ASSERT_FALSE(pretty.run.start(2));
  ASSERT_FALSE(pretty.run.run(test_info("a"), CaseOutcome::ok()));
  ASSERT_FALSE(pretty.run.run(test_info("b"), CaseOutcome::benchmarked(figures), std::nullopt,
                              "dropped", RunKind::Benchmark));
  ASSERT_TRUE(pretty.run.finish(milliseconds(10)).success);
  EXPECT_EQ(pretty.out.text(),
            "\nrunning 2 tests\n"
            "test a ... {green:ok}\n"
            "test b          ... {cyan:bench}:          12.00 ns/iter (+/- 0.00)\n"
            "\ntest result: {green:ok}. 1 passed; 0 failed; 0 ignored; 1 measured; "
            "0 filtered out; finished in 0.01s\n\n");
}

// The run of play_whole_run_example.
TEST(PrettyReport, WholeRunExample) {
  PrettyFixture pretty(threads(true));
  const RunVerdict verdict = play_whole_run_example(pretty.run);
  EXPECT_FALSE(verdict.error);
  EXPECT_FALSE(verdict.success);
  // Only the lines up to the results are spelled out here; the end comes from the shared example.
  // The first entry is empty because the start line opens with a newline.
  std::vector<std::string> expected = {
      "",
      "running 2 tests",
      "test golden_list_empty ... {green:ok}",
      "test golden_setup ... {red:FAILED}",
  };
  expected.insert(expected.end(), kWholeRunExampleEnd.begin(), kWholeRunExampleEnd.end());
  EXPECT_EQ(lines_of(pretty.out.text()), expected);
  // Checks the final newline separately from the comparison by lines.
  EXPECT_EQ(pretty.out.text().back(), '\n');
}

// Plays a listing in call order: start, one call per test, then the totals. The start call adds
// nothing to the text.
TEST(PrettyReport, ListingOfTheSuite) {
  PrettyFixture pretty;
  DiscoveryTally tally;
  ASSERT_FALSE(pretty.report->on_discovery_start());
  for (const auto& name : kSuiteNames) {
    ASSERT_FALSE(pretty.report->on_test_discovered(test_info(name), "test"));
    // The report does not count the entries it prints, so the caller has to keep the tally for the
    // totals line.
    ++tally.tests;
  }
  ASSERT_FALSE(pretty.report->on_discovery_finish(tally));
  std::string expected;
  for (const auto& name : kSuiteNames) expected += name + ": test\n";
  expected += "\n9 tests, 0 benchmarks\n";
  EXPECT_EQ(pretty.out.text(), expected);
}

// Singular and plural are chosen separately for the two counts, and either one being non-zero
// brings the blank line. The ignored count is set in two cases to show that it leaves the text
// unchanged.
TEST(PrettyReport, ListingTotals) {
  const struct {
    std::size_t tests;
    std::size_t benchmarks;
    std::size_t ignored;
    const char* text;
  } cases[] = {
      {0, 0, 0, "0 tests, 0 benchmarks\n"},
      {1, 0, 1, "\n1 test, 0 benchmarks\n"},
      {0, 1, 0, "\n0 tests, 1 benchmark\n"},
      {2, 3, 2, "\n2 tests, 3 benchmarks\n"},
  };
  for (const auto& c : cases) {
    PrettyFixture pretty;
    DiscoveryTally tally;
    tally.tests = c.tests;
    tally.benchmarks = c.benchmarks;
    tally.ignored = c.ignored;
    ASSERT_FALSE(pretty.report->on_discovery_finish(tally));
    EXPECT_EQ(pretty.out.text(), c.text);
  }
}

// The width of 30 and the should panic flag would both alter a label in a run; a listed entry must
// ignore them.
TEST(PrettyReport, ListedEntriesAreNeitherPaddedNorColoured) {
  PrettyFixture pretty(threads(false, 30));
  TestCaseInfo info = test_info("bench_fast");
  info.should_panic.kind = ShouldPanicKind::Yes;
  ASSERT_FALSE(pretty.report->on_test_discovered(info, "benchmark"));
  EXPECT_EQ(pretty.out.text(), "bench_fast: benchmark\n");
}

// Drives every operation through a run with many pieces; returns the first
// error, as the run flow stops there.
std::error_code drive_full_run(ReportSink& report, RunVerdict& verdict) {
  RunDriver run(report);
  BenchFigures figures;
  figures.median = 3;
  if (auto e = run.start(5, 7)) return e;
  if (auto e = run.run(test_info("a"), CaseOutcome::ok(), milliseconds(1500), "out\n")) return e;
  if (auto e = report.on_timeout(test_info("b"))) return e;
  if (auto e = run.run(test_info("b"), CaseOutcome::failed_with("m"), milliseconds(3), "x"))
    return e;
  if (auto e = run.run(ignored_info("c", "slow"), CaseOutcome::ignored())) return e;
  if (auto e = run.run(test_info("d"), CaseOutcome::time_limit_exceeded(), milliseconds(3000)))
    return e;
  if (auto e = run.run(test_info("e"), CaseOutcome::benchmarked(figures), std::nullopt, "",
                       RunKind::Benchmark))
    return e;
  // The caller's verdict is assigned only here. After an earlier error it keeps the value it was
  // passed in with.
  verdict = run.finish(milliseconds(5));
  return verdict.error;
}

// A first run without failures counts the writes; then the same run is repeated with write 1, 2
// and so on up to the last one failing. A new piece added to the report is thus covered without
// changing the test, as long as drive_full_run reaches it.
TEST(PrettyReport, WriteErrorStopsTheOperationAtOnce) {
  for (const bool multithreaded : {false, true}) {
    PrettyConfig config = threads(multithreaded, 4);
    // Time settings and shown output are switched on so that the marks and the successes block add
    // their writes to the ones being failed.
    config.time_settings = sample_time_settings();
    config.show_output = true;
    RecordingOutput counting;
    RunVerdict verdict;
    // The temporary report lives until the end of the full expression, which is long enough for
    // the whole run.
    ASSERT_FALSE(drive_full_run(*make_pretty_report(counting, config), verdict));
    const std::size_t total = counting.writes();
    // Guards the loop below: if the run produced few or no writes, it would pass while checking
    // almost nothing.
    ASSERT_GT(total, 20u);
    for (std::size_t failing = 1; failing <= total; ++failing) {
      RecordingOutput out;
      out.fail_write(failing);
      RunVerdict failed_verdict;
      EXPECT_EQ(drive_full_run(*make_pretty_report(out, config), failed_verdict),
                RecordingOutput::failure())
          << "write " << failing;
      // The failing write has to be the last one attempted, so the count equals its position.
      EXPECT_EQ(out.writes(), failing) << "write " << failing;
      EXPECT_EQ(out.writes_after_failure(), 0u) << "write " << failing;
      // Either finish was never reached and this is still the default verdict, or finish itself
      // failed; neither may report success.
      EXPECT_FALSE(failed_verdict.success);
    }
  }
}

}  // namespace
}  // namespace runner
