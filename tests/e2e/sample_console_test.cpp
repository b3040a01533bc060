// The console reports through the runner's sample suite, for what the golden
// suite never shows: ignored tests, labels with modes, time limits,
// benchmarks, long terse runs, --fail-fast, --show-output, log files, a
// closed standard output, colour, bad TEST_THREADS values, a failure that
// ends the process and signals that arrive while a run cut short cleans up.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runner/platform/signals.hpp"
#include "test_aids/scratch_directory.hpp"
#include "tests/e2e/masking.hpp"
#include "tests/e2e/process_watch_posix.hpp"
#include "tests/e2e/suites.hpp"
#include "tests/e2e/terminal_database.hpp"

namespace e2e {
namespace {

// Cases that pass -Zunstable-options run with this variable set. Tests that need more variables
// copy it and add theirs.
const Environment kUnlocked = {{"TEST_BOOTSTRAP", "1"}};

// Entries in the sample suite's table, read from its own listing once.
std::size_t table_size() {
  // The listing costs a run of the whole program, so the static keeps its result: the first call
  // starts the suite, and later calls, one for nearly every expected summary, reuse the number.
  static const std::size_t size = [] {
    const ProgramResult listing = run_suite(Suite::Samples, {"--list"});
    const std::vector<std::string> lines = lines_of(listing.out);
    std::size_t entries = 0;
    for (const std::string& line : lines) {
      // Counts by suffix, so other lines of the listing add nothing, and a name broken over two
      // lines would still count once, at the line that ends with the suffix.
      if (line.ends_with(": test") || line.ends_with(": benchmark")) ++entries;
    }
    return entries;
  }();
  return size;
}

// The count takes in ignored tests and benchmarks as well: three benchmarks and one ignored test
// give "running 4 tests". Exactly one gives "1 test"; zero would take the plural.
std::string run_start(std::size_t count) {
  return "\nrunning " + std::to_string(count) + (count == 1 ? " test" : " tests") + "\n";
}

// Filled by position throughout the cases, so the order of the fields matters: {0, 0, 1, 3} is one
// ignored and three measured.
struct Counts {
  std::size_t passed = 0;
  std::size_t failed = 0;
  std::size_t ignored = 0;
  std::size_t measured = 0;
};

// The summary with the run time masked; filtered out is the rest of the
// table. The selected tests are those counted unless given (--fail-fast).
std::string summary(Counts counts, std::optional<std::size_t> selected_tests = std::nullopt) {
  // Under --fail-fast some selected tests end up in no count. summary({0, 1, 0, 0}, 3) reports one
  // failure yet leaves table_size() - 3 filtered out; the sum of the counts would wrongly leave
  // table_size() - 1.
  const std::size_t selected =
      selected_tests.value_or(counts.passed + counts.failed + counts.ignored + counts.measured);
  // Failures alone decide between ok and FAILED; ignored and measured entries do not. The leading
  // line feed gives a blank line after pretty reports, but in terse reports it just ends the line
  // of result letters.
  return std::string("\ntest result: ") + (counts.failed == 0 ? "ok" : "FAILED") + ". " +
         std::to_string(counts.passed) + " passed; " + std::to_string(counts.failed) + " failed; " +
         std::to_string(counts.ignored) + " ignored; " + std::to_string(counts.measured) +
         " measured; " + std::to_string(table_size() - selected) +
         " filtered out; finished in <time>s\n\n";
}

// Follows a panic message, both in a test's captured output and on standard error when
// TEST_THREADS is refused.
const std::string kNote =
    "note: run with `BACKTRACE_MODE=1` environment variable to display a backtrace\n";

// One run of the sample suite and everything it must show. The text in out holds placeholders such
// as <time> and <line> where the masks put them, so it must be written in their form.
struct RunCase {
  std::string what;
  std::vector<std::string> arguments;
  Environment environment;
  int exit_code;
  std::string out;  // masked
};

// Suits runs that leave standard error empty; tests that expect a warning or an error there have
// their own loops. The checks are EXPECT, so one failing case does not hide the following ones,
// and the trace names the case that failed.
void expect_runs(const std::vector<RunCase>& cases) {
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramResult result = run_suite(Suite::Samples, c.arguments, c.environment);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.err, "");
    // The program's output is masked first for what varies in any report and then for benchmark
    // figures. The expected text is compared as written.
    expect_same_text(c.out, mask_bench_figures(mask_varying(result.out)));
  }
}

TEST(SampleConsole, IgnoredTests) {
  // terminate_from_thread can be run here without harm because the environment lacks
  // SAMPLE_SUITE_END_PROCESS; with kEndProcess the same test aborts the process. The terse reason
  // appears after the whole summary, so it is joined on behind summary() and not put before it.
  expect_runs({
      {"pretty shows the reason",
       {"--test-threads", "1", "ignored_"},
       {},
       0,
       run_start(2) + "test ignored_plain ... ignored\n" +
           "test ignored_with_message ... ignored, not ready yet\n" + summary({0, 0, 2, 0})},
      {"terse: the reason after the summary when the one test is ignored with one",
       {"-q", "--exact", "ignored_with_message"},
       {},
       0,
       run_start(1) + "i" + summary({0, 0, 1, 0}) +
           "test: ignored_with_message, ignore_message: not ready yet\n\n"},
      {"terse: no reason, no line",
       {"-q", "--exact", "ignored_plain"},
       {},
       0,
       run_start(1) + "i" + summary({0, 0, 1, 0})},
      {"the test that can end the process is ignored, and passes unless told to end it",
       {"--include-ignored", "--test-threads", "1", "--exact", "terminate_from_thread"},
       {},
       0,
       run_start(1) + "test terminate_from_thread ... ok\n" + summary({1, 0, 0, 0})},
      {"terse: not when more than one test ran",
       {"-q", "--test-threads", "1", "ignored_"},
       {},
       0,
       run_start(2) + "ii" + summary({0, 0, 2, 0})},
  });
}

TEST(SampleConsole, LabelsWithModes) {
  // A mode belongs to the label on the progress line alone: the failures block and the closing
  // list of names use the bare test name. A should-panic test that returns normally is the
  // failure, which is why that case expects 101 and a count of one failed.
  expect_runs({
      {"one thread",
       {"--test-threads", "1", "--exact", "label_compile", "label_compile_fail", "should_panic_any",
        "should_panic_text"},
       {},
       0,
       run_start(4) + "test label_compile - compile ... ok\n" +
           "test label_compile_fail - compile fail ... ok\n" +
           "test should_panic_any - should panic ... ok\n" +
           "test should_panic_text - should panic ... ok\n" + summary({4, 0, 0, 0})},
      {"a should-panic test that returns: its note in the failures block",
       {"--test-threads", "2", "--exact", "should_panic_any_returns"},
       {},
       101,
       run_start(1) + "test should_panic_any_returns - should panic ... FAILED\n" +
           "\nfailures:\n\n---- should_panic_any_returns stdout ----\n" +
           "note: test did not panic as expected at "
           "tests/samples/sample_suite.cpp:<line>:<column>\n" +
           "\nfailures:\n    should_panic_any_returns\n" + summary({0, 1, 0, 0})},
      // An ignored test shows no mode; once the ignored mode runs it, it has
      // its mode again, whether its label comes at its start or its result.
      {"ignored: no mode",
       {"--test-threads", "1", "--exact", "should_panic_ignored"},
       {},
       0,
       run_start(1) + "test should_panic_ignored ... ignored, not yet\n" + summary({0, 0, 1, 0})},
      {"run by --include-ignored, one thread",
       {"--include-ignored", "--test-threads", "1", "--exact", "should_panic_ignored"},
       {},
       0,
       run_start(1) + "test should_panic_ignored - should panic ... ok\n" + summary({1, 0, 0, 0})},
      {"run by --ignored, two threads",
       {"--ignored", "--test-threads", "2", "--exact", "should_panic_ignored"},
       {},
       0,
       run_start(1) + "test should_panic_ignored - should panic ... ok\n" + summary({1, 0, 0, 0})},
  });
}

TEST(SampleConsole, TimeLimits) {
  // slow_pass runs 1.1 s as an integration test: over a critical time of
  // 200 ms; pass_plain is a unit test well under the default limits.
  Environment tight = kUnlocked;
  // The two numbers are the warning time and the critical time in milliseconds. At about 1100 ms
  // slow_pass is over both; with 100,60000, as in the colour test, it would be over the first
  // alone and pass.
  tight.emplace_back("TEST_TIME_INTEGRATION", "100,200");
  // Shared by the runs with one and two threads, though the command line names slow_pass first.
  // With one thread the table order puts pass_plain first; with two, both start together and
  // pass_plain finishes about a second earlier.
  const std::string pretty_failed =
      run_start(2) + "test pass_plain ... ok <time>\n" +
      "test slow_pass ... FAILED (time limit exceeded) <time>\n" +
      "\nfailures (time limit exceeded):\n\nfailures (time limit exceeded):\n    slow_pass\n" +
      summary({1, 1, 0, 0});
  // The same limits apply under both options, but --ensure-time turns the overrun into a failure
  // and exit code 101, while --report-time prints the times and leaves the result at ok. The last
  // case sets the limits without either option, to show that the variable alone changes nothing.
  expect_runs({
      {"pretty, limits enforced",
       {"-Zunstable-options", "--ensure-time", "--test-threads", "1", "--exact", "slow_pass",
        "pass_plain"},
       tight,
       101,
       pretty_failed},
      {"pretty, several threads",
       {"-Zunstable-options", "--ensure-time", "--test-threads", "2", "--exact", "slow_pass",
        "pass_plain"},
       tight,
       101,
       pretty_failed},
      {"pretty, times only reported",
       {"-Zunstable-options", "--report-time", "--test-threads", "1", "--exact", "slow_pass",
        "pass_plain"},
       tight,
       0,
       run_start(2) + "test pass_plain ... ok <time>\ntest slow_pass ... ok <time>\n" +
           summary({2, 0, 0, 0})},
      {"terse: an empty failures block",
       {"-Zunstable-options", "--ensure-time", "-q", "--exact", "slow_pass"},
       tight,
       101,
       run_start(1) + "slow_pass --- FAILED\n" + "\nfailures:\n\nfailures:\n" +
           summary({0, 1, 0, 0})},
      {"no times without the options",
       {"--test-threads", "1", "--exact", "pass_plain"},
       tight,
       0,
       run_start(1) + "test pass_plain ... ok\n" + summary({1, 0, 0, 0})},
  });
}

TEST(SampleConsole, Benchmarks) {
  // Names are padded to the longest benchmark name: bench_bytes and bench_plain have 11
  // characters, so bench_sum with 9 gets two more spaces. Just bench_bytes has a throughput. All
  // four --bench runs expect this same text, so neither the format nor the number of threads may
  // alter it.
  const std::string measured =
      "test bench_bytes ... bench: <median> ns/iter (+/- <deviation>) = <throughput> MB/s\n"
      "test bench_plain ... bench: <median> ns/iter (+/- <deviation>)\n"
      "test bench_sum   ... bench: <median> ns/iter (+/- <deviation>)\n";
  // In the first case 4 entries are announced, and the summary accounts for them as 1 ignored and
  // 3 measured. Padding follows the benchmarks alone: pass_plain, one character shorter than the
  // longest name, keeps a single space.
  expect_runs({
      {"measured after the tests, which --bench alone ignores; names padded",
       {"--bench", "--test-threads", "1", "bench_", "pass_plain"},
       {},
       0,
       run_start(4) + "test pass_plain ... ignored\n" + measured + summary({0, 0, 1, 3})},
      {"pretty with several threads",
       {"--bench", "--test-threads", "2", "bench_"},
       {},
       0,
       run_start(3) + measured + summary({0, 0, 0, 3})},
      {"terse, one thread",
       {"--bench", "-q", "--test-threads", "1", "bench_"},
       {},
       0,
       run_start(3) + measured + summary({0, 0, 0, 3})},
      {"terse, several threads",
       {"--bench", "-q", "--test-threads", "2", "bench_"},
       {},
       0,
       run_start(3) + measured + summary({0, 0, 0, 3})},
      {"without --bench they run once as tests, unpadded",
       {"--test-threads", "1", "bench_"},
       {},
       0,
       run_start(3) + "test bench_bytes ... ok\ntest bench_plain ... ok\ntest bench_sum ... ok\n" +
           summary({3, 0, 0, 0})},
  });
}

TEST(SampleConsole, TerseCountsProgressEvery87Results) {
  // A full terse line: 87 results, after which the counter and a line feed are written.
  const std::string line(87, '.');
  // 200 results make two full lines, 87 and 174, and a rest of 26 that gets no counter. A failure
  // needs a line of its own, so open progress is closed first: three dots become "... 3/4", three
  // results out of four. With no dots on the line there is nothing to close. Bytes that are not
  // valid UTF-8 come out as U+FFFD, written here as EF BF BD.
  expect_runs({
      {"200 passing tests",
       {"-q", "many_"},
       {},
       0,
       run_start(200) + line + " 87/200\n" + line + " 174/200\n" + std::string(26, '.') +
           summary({200, 0, 0, 0})},
      {"a failure at the start of a line writes no counter",
       {"-q", "--test-threads", "1", "--exact", "many_0000", "many_0001", "many_0002", "pass_plain",
        "fail_returned"},
       {},
       101,
       // Table order: the failing test comes first, then the four passing.
       run_start(5) + "fail_returned --- FAILED\n" + "...." +
           "\nfailures:\n\nfailures:\n    fail_returned\n" + summary({4, 1, 0, 0})},
      {"a failure after three short results ends their line with the counter",
       {"-q", "--test-threads", "1", "--exact", "many_0000", "many_0001", "many_0002",
        "print_invalid_utf8_fails"},
       {},
       101,
       run_start(4) + "... 3/4\nprint_invalid_utf8_fails --- FAILED\n" +
           "\nfailures:\n\n---- print_invalid_utf8_fails stdout ----\n" +
           "bad \xEF\xBF\xBD byte, cut \xEF\xBF\xBD sequence, \xC3\xA9 fine\n" +
           "\nthread 'print_invalid_utf8_fails' (<id>) panicked at "
           "tests/samples/sample_suite.cpp:<line>:<column>:\n" +
           "bad \xEF\xBF\xBD byte, cut \xEF\xBF\xBD sequence, \xC3\xA9 fine\n\n" + kNote + "\n" +
           "\nfailures:\n    print_invalid_utf8_fails\n" + summary({3, 1, 0, 0})},
  });
}

// The block for a run whose sole failure is fail_message: its captured output, then the list of
// names. A run with a second failure has another list and must spell its block out.
std::string fail_message_block() {
  return "\nfailures:\n\n---- fail_message stdout ----\n\n"
         "thread 'fail_message' (<id>) panicked at "
         "tests/samples/sample_suite.cpp:<line>:<column>:\n"
         "assertion `left == right` failed\n  left: 1\n right: 2\n" +
         kNote + "\n\nfailures:\n    fail_message\n";
}

TEST(SampleConsole, FailFast) {
  // The first two cases pass the number of selected tests to summary, since tests that did not
  // report appear in no count. In the last case fail_returned is in the list of names but has no
  // output section, because it printed nothing.
  expect_runs({
      {"serial: nothing starts after the first failure",
       {"-Zunstable-options", "--fail-fast", "--test-threads", "1", "--exact", "fail_message",
        "fail_returned", "pass_plain"},
       kUnlocked,
       101,
       run_start(3) + "test fail_message ... FAILED\n" + fail_message_block() +
           summary({0, 1, 0, 0}, 3)},
      // slow_pass is still running when fail_message fails: the run ends
      // without its result, and the process without waiting for it.
      {"parallel: a long test left running",
       {"-Zunstable-options", "--fail-fast", "--test-threads", "2", "--exact", "slow_pass",
        "fail_message"},
       kUnlocked,
       101,
       run_start(2) + "test fail_message ... FAILED\n" + fail_message_block() +
           summary({0, 1, 0, 0}, 2)},
      {"without --fail-fast every test runs",
       {"--test-threads", "1", "--exact", "fail_message", "fail_returned", "pass_plain"},
       {},
       101,
       run_start(3) + "test fail_message ... FAILED\ntest fail_returned ... FAILED\n" +
           "test pass_plain ... ok\n" +
           "\nfailures:\n\n---- fail_message stdout ----\n\n"
           "thread 'fail_message' (<id>) panicked at "
           "tests/samples/sample_suite.cpp:<line>:<column>:\n"
           "assertion `left == right` failed\n  left: 1\n right: 2\n" +
           kNote + "\n\nfailures:\n    fail_message\n    fail_returned\n" + summary({1, 2, 0, 0})},
  });
}

TEST(SampleConsole, ShowOutputListsTheSuccesses) {
  // The output sections hold just the tests that printed something, while the list below names
  // every success: pass_plain appears in the second part alone. Both parts follow the table, not
  // the command line, which is why label_compile comes before pass_plain. Standard output and
  // standard error of a test, and of threads it starts, share one section.
  expect_runs({
      {"pretty",
       {"--show-output", "--test-threads", "1", "--exact", "pass_plain", "pass_prints",
        "spawn_prints"},
       {},
       0,
       run_start(3) +
           "test pass_plain ... ok\ntest pass_prints ... ok\ntest spawn_prints ... ok\n" +
           "\nsuccesses:\n\n---- pass_prints stdout ----\n" +
           "a line to standard output\na line to standard error\n\n" +
           "---- spawn_prints stdout ----\nfrom the test's thread\nfrom a thread it started\n\n" +
           "\nsuccesses:\n    pass_plain\n    pass_prints\n    spawn_prints\n" +
           summary({3, 0, 0, 0})},
      {"terse, nothing printed",
       {"--show-output", "-q", "--test-threads", "1", "--exact", "pass_plain", "label_compile"},
       {},
       0,
       run_start(2) + ".." + "\nsuccesses:\n\nsuccesses:\n    label_compile\n    pass_plain\n" +
           summary({2, 0, 0, 0})},
  });
}

// Has no line feed at its end, so an error written after it continues on the same line. The
// expected texts below rely on that when they join the two.
const std::string kLogfileWarning = "warning: `--logfile` is deprecated";

TEST(SampleConsole, LogFiles) {
  const test_aids::ScratchDirectory directory;
  const auto log = directory.path() / "run.log";
  // The log text takes the place of the console output in these cases: standard output is not
  // compared, and standard error must hold the warning and nothing else.
  struct LogCase {
    std::string what;
    std::vector<std::string> arguments;
    Environment environment;
    int exit_code;
    std::string log;  // masked
  };
  // A line of the log is the result followed by the name, the reverse of the console. A reason or
  // note stands between them after a colon, as in "ignored: not ready yet ignored_with_message",
  // and a time comes last.
  const std::vector<LogCase> cases = {
      {"listing",
       {"--list", "bench_", "ignored_"},
       {},
       0,
       "benchmark bench_bytes\nbenchmark bench_plain\nbenchmark bench_sum\n"
       "test ignored_plain\ntest ignored_with_message\n"},
      {"run",
       {"--test-threads", "1", "ignored_", "fail_returned", "pass_plain",
        "should_panic_any_returns"},
       {},
       101,
       "failed fail_returned\nignored ignored_plain\n"
       "ignored: not ready yet ignored_with_message\nok pass_plain\n"
       "failed: test did not panic as expected at tests/samples/sample_suite.cpp:<line>:<column> "
       "should_panic_any_returns\n"},
      {"run with times",
       {"-Zunstable-options", "--report-time", "--test-threads", "2", "--exact", "pass_plain"},
       kUnlocked,
       0,
       "ok pass_plain <time>\n"},
      {"time limit",
       {"-Zunstable-options", "--ensure-time", "--exact", "slow_pass"},
       {{"TEST_BOOTSTRAP", "1"}, {"TEST_TIME_INTEGRATION", "100,200"}},
       101,
       "failed (time limit exceeded) slow_pass <time>\n"},
      {"benchmark",
       {"--bench", "--exact", "bench_plain"},
       {},
       0,
       "<median> ns/iter (+/- <deviation>) bench_plain\n"},
  };
  for (const LogCase& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases use the same path. Text placed there before each run shows that the suite replaces
    // the file: if it appended, this line would turn up in the comparison.
    write_script(log, "what an earlier run left\n");
    std::vector<std::string> arguments = {"--logfile", log.string()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ProgramResult result = run_suite(Suite::Samples, arguments, c.environment);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.err, kLogfileWarning);
    // Benchmark figures are masked where they follow ": ", as in the
    // reports; a log line starts with them.
    expect_same_text(": " + c.log, mask_bench_figures(": " + mask_varying(read_file(log))));
  }
}

TEST(SampleConsole, LogFileErrorsEndTheListingOrRun) {
  const test_aids::ScratchDirectory directory;
  // The parent directory does not exist, so opening the file fails with error 2 before any report
  // is written.
  const std::string missing = (directory.path() / "no such directory" / "run.log").string();
  const std::string not_found =
      "error: io error when listing tests: Os { code: 2, kind: NotFound, message: \"No such "
      "file or directory\" }\n";
  // /dev/full can be opened, but writes to it fail with error 28. That separates a failing write
  // from a failing open.
  const std::string full =
      "error: io error when listing tests: Os { code: 28, kind: StorageFull, message: \"No "
      "space left on device\" }\n";
  struct ErrorCase {
    std::vector<std::string> arguments;
    std::string out;
    std::string error;
  };
  // Both errors speak of listing tests, even for a run. With /dev/full the console is one step
  // ahead of the log: the listing has shown its first entry and the run its first label, but no
  // result follows, and pass_prints is not reached.
  const std::vector<ErrorCase> cases = {
      // Not created: nothing is listed or run.
      {{"--list", "--logfile", missing}, "", not_found},
      {{"--logfile", missing, "--exact", "pass_plain"}, "", not_found},
      // Its first line cannot be written: the listing or run ends there.
      {{"--list", "--logfile", "/dev/full", "--exact", "pass_plain", "pass_prints"},
       "pass_plain: test\n",
       full},
      {{"--logfile", "/dev/full", "--test-threads", "1", "--exact", "pass_plain", "pass_prints"},
       run_start(2) + "test pass_plain ... ",
       full},
  };
  for (const ErrorCase& c : cases) {
    // Reads three arguments, so a case added above must have at least three.
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1] + " " + c.arguments[2]);
    const ProgramResult result = run_suite(Suite::Samples, c.arguments);
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, kLogfileWarning + c.error);
  }
}

TEST(SampleConsole, ClosedStandardOutputEndsWithTheErrorNotASignal) {
  const std::string error =
      "error: io error when listing tests: Os { code: 32, kind: BrokenPipe, message: \"Broken "
      "pipe\" }\n";
  // Covers listing and running, each in pretty and terse form, because every one of them writes to
  // standard output and must end in the same way.
  const std::vector<std::vector<std::string>> calls = {
      {"--list"},
      {"--list", "-q"},
      {"--exact", "pass_plain"},
      {"-q", "--exact", "pass_plain"},
  };
  for (const std::vector<std::string>& arguments : calls) {
    SCOPED_TRACE(arguments.front() + " " + arguments.back());
    const ProgramResult result = run_suite(Suite::Samples, arguments, {}, OutputWiring::OutClosed);
    // Programs start with SIGPIPE at its default action, which would end the suite by a signal at
    // its first write. A signal of 0 together with 101 shows that the suite got the write error
    // instead and reported it itself.
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_EQ(result.err, error);
  }
}

TEST(SampleConsole, ColoursFromTheTerminalDatabase) {
  // An ASSERT and not an EXPECT, as the sequences are dereferenced all through the rest of the
  // test.
  const std::optional<TerminalSequences> colors = terminal_sequences("xterm-256color");
  ASSERT_TRUE(colors.has_value()) << "the terminal database lacks xterm-256color";
  // Wraps a word in a colour and the reset. What is passed as the word matters: the space before a
  // time is inside the coloured part, and an ignored test's reason is coloured along with
  // "ignored".
  const auto paint = [&](const std::string& color, const std::string& word) {
    return color + word + colors->reset;
  };
  const std::string red = colors->red;
  const std::string green = colors->green;
  const std::string yellow = colors->yellow;
  const std::string cyan = colors->cyan;
  // Fits the cases built on mixed, which select three tests. The other cases select one or two and
  // write their own ending.
  const std::string finished = "; 0 measured; " + std::to_string(table_size() - 3) +
                               " filtered out; finished in <time>s\n\n";
  // One thread makes the order that of the table: fail_returned, ignored_with_message, pass_plain,
  // whatever the order given here.
  const std::vector<std::string> mixed = {
      "--color", "always",     "--test-threads", "1",
      "--exact", "pass_plain", "fail_returned",  "ignored_with_message"};
  const std::string failures = "\nfailures:\n\nfailures:\n    fail_returned\n";
  std::vector<std::string> terse = mixed;
  terse.emplace_back("-q");
  // slow_pass goes over the critical 200 ms, so under --ensure-time its result and its time are
  // both red, as two separate coloured pieces.
  Environment tight = {
      {"TEST_BOOTSTRAP", "1"}, {"TEST_TIME_INTEGRATION", "100,200"}, {"TERM", "xterm-256color"}};
  // About 1100 ms is past the warning time of 100 ms but far below 60000, so the result stays
  // green and the time alone turns yellow. pass_plain is within its limits and its time has no
  // colour.
  Environment warn = {
      {"TEST_BOOTSTRAP", "1"}, {"TEST_TIME_INTEGRATION", "100,60000"}, {"TERM", "xterm-256color"}};
  // --color always is given in every case, so the unknown terminal shows that the option cannot
  // produce colours without sequences from the database. In terse form each result letter is
  // coloured by itself.
  const std::vector<RunCase> cases = {
      {"pretty",
       mixed,
       {{"TERM", "xterm-256color"}},
       101,
       run_start(3) + "test fail_returned ... " + paint(red, "FAILED") + "\n" +
           "test ignored_with_message ... " + paint(yellow, "ignored, not ready yet") + "\n" +
           "test pass_plain ... " + paint(green, "ok") + "\n" + failures +
           "\ntest result: " + paint(red, "FAILED") + ". 1 passed; 1 failed; 1 ignored" + finished},
      {"terse",
       terse,
       {{"TERM", "xterm-256color"}},
       101,
       run_start(3) + "fail_returned --- " + paint(red, "FAILED") + "\n" + paint(yellow, "i") +
           paint(green, ".") + failures + "\ntest result: " + paint(red, "FAILED") +
           ". 1 passed; 1 failed; 1 ignored" + finished},
      {"an unknown terminal gets plain bytes",
       mixed,
       {{"TERM", "e2e-no-such-terminal"}},
       101,
       run_start(3) + "test fail_returned ... FAILED\n" +
           "test ignored_with_message ... ignored, not ready yet\n" + "test pass_plain ... ok\n" +
           failures + "\ntest result: FAILED. 1 passed; 1 failed; 1 ignored" + finished},
      {"time marks: critical",
       {"--color", "always", "-Zunstable-options", "--ensure-time", "--exact", "slow_pass"},
       tight,
       101,
       run_start(1) + "test slow_pass ... " + paint(red, "FAILED (time limit exceeded)") +
           paint(red, " <time>") + "\n" +
           "\nfailures (time limit exceeded):\n\nfailures (time limit exceeded):\n"
           "    slow_pass\n" +
           "\ntest result: " + paint(red, "FAILED") + ". 0 passed; 1 failed; 0 ignored; " +
           "0 measured; " + std::to_string(table_size() - 1) +
           " filtered out; finished in <time>s\n\n"},
      {"time marks: a warning, and none",
       {"--color", "always", "-Zunstable-options", "--report-time", "--test-threads", "1",
        "--exact", "slow_pass", "pass_plain"},
       warn,
       0,
       run_start(2) + "test pass_plain ... " + paint(green, "ok") + " <time>\n" +
           "test slow_pass ... " + paint(green, "ok") + paint(yellow, " <time>") + "\n" +
           "\ntest result: " + paint(green, "ok") + ". 2 passed; 0 failed; 0 ignored; " +
           "0 measured; " + std::to_string(table_size() - 2) +
           " filtered out; finished in <time>s\n\n"},
      {"benchmarks",
       {"--color", "always", "--bench", "--exact", "bench_plain"},
       {{"TERM", "xterm-256color"}},
       0,
       run_start(1) + "test bench_plain ... " + paint(cyan, "bench") +
           ": <median> ns/iter (+/- <deviation>)\n" + "\ntest result: " + paint(green, "ok") +
           ". 0 passed; 0 failed; 0 ignored; 1 measured; " + std::to_string(table_size() - 1) +
           " filtered out; finished in <time>s\n\n"},
  };
  expect_runs(cases);
}

TEST(SampleConsole, BadThreadCountsStopBeforeAnyReportLine) {
  // Zero, nothing at all, spaces on either side, a minus sign, a word, and a number too large for
  // 64 bits. All must be refused alike and not trimmed, clamped or cut.
  for (const char* value : {"0", "", " 3", "3 ", "-3", "three", "99999999999999999999999"}) {
    SCOPED_TRACE(std::string("TEST_THREADS=") + value);
    const ProgramResult result =
        run_suite(Suite::Samples, {"--exact", "pass_plain"}, {{"TEST_THREADS", value}});
    EXPECT_EQ(result.exit_code, 101);
    // Even the "running" line must be absent, so the value has to be checked before the report
    // begins.
    EXPECT_EQ(result.out, "");
    const std::string expected =
        "\nthread 'main' (<id>) panicked at "
        "runner/execution.cpp:<line>:<column>:\nTEST_THREADS is `" +
        std::string(value) + "`, should be a positive integer.\n" + kNote;
    expect_same_text(expected, mask_varying(result.err));
  }
  // A value that is not text counts as absent, as for every other variable.
  const ProgramResult not_text =
      run_suite(Suite::Samples, {"--exact", "pass_plain"}, {{"TEST_THREADS", "\xff"}});
  EXPECT_EQ(not_text.exit_code, 0);
  EXPECT_EQ(not_text.err, "");
  // A single test is selected, so the text is the same whatever number of threads the suite picks
  // by default.
  expect_same_text(run_start(1) + "test pass_plain ... ok\n" + summary({1, 0, 0, 0}),
                   mask_times(not_text.out));
  // Not read when the command line says how many, nor for a listing.
  const std::vector<std::vector<std::string>> unread = {
      {"--test-threads", "2", "--exact", "pass_plain"},
      {"--list", "--exact", "pass_plain"},
  };
  for (const std::vector<std::string>& arguments : unread) {
    SCOPED_TRACE(arguments.front());
    // "three" is one of the values refused above, so exit code 0 proves that the variable was not
    // looked at.
    const ProgramResult result = run_suite(Suite::Samples, arguments, {{"TEST_THREADS", "three"}});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
  }
  // A leading plus sign is accepted, unlike the minus sign above. Two tests are run so that their
  // order can show that the value was taken as 1.
  const ProgramResult plus =
      run_suite(Suite::Samples, {"--exact", "pass_plain", "pass_prints"}, {{"TEST_THREADS", "+1"}});
  EXPECT_EQ(plus.exit_code, 0);
  // One thread: each label is written before its test runs, in table order.
  expect_same_text(
      run_start(2) + "test pass_plain ... ok\ntest pass_prints ... ok\n" + summary({2, 0, 0, 0}),
      mask_times(plus.out));
}

TEST(SampleConsole, WorkerStacksOf64KiBChangeNothing) {
  // Every kind of test, failure reports and stack traces included, on the
  // smallest worker stack the suites are tested with.
  // The name with a line feed in it defeats the thread id's mask.
  const std::vector<std::string> arguments = {"--include-ignored", "--test-threads", "1", "--skip",
                                              "odd::name"};
  // With "0" the reports carry no stack traces and can be compared whole. With "full" the
  // comparison stops at the summary line.
  for (const char* mode : {"0", "full"}) {
    SCOPED_TRACE(std::string("BACKTRACE_MODE=") + mode);
    const ProgramResult usual = run_suite(Suite::Samples, arguments, {{"BACKTRACE_MODE", mode}});
    const ProgramResult small = run_suite(
        Suite::Samples, arguments, {{"BACKTRACE_MODE", mode}, {"THREAD_MIN_STACK", "65536"}});
    EXPECT_EQ(small.signal, 0);
    // The whole table includes tests that fail by design, such as fail_message, so 101 is the code
    // of a run that went to its end.
    EXPECT_EQ(small.exit_code, 101);
    // Finds the one line that can be compared in both modes. Times are masked first, since
    // "finished in" differs from run to run, and the fallback text makes an absent summary visible
    // in the failure message.
    const auto summary_line = [](const ProgramResult& result) {
      for (const std::string& line : lines_of(mask_times(result.out))) {
        if (line.starts_with("test result: ")) return line;
      }
      return std::string("no summary");
    };
    EXPECT_EQ(summary_line(small), summary_line(usual));
    // Stack traces differ in their addresses; everything else is the same.
    if (std::string_view(mode) == "0") {
      expect_same_text(mask_bench_figures(mask_varying(usual.out)),
                       mask_bench_figures(mask_varying(small.out)));
    }
  }
}

// A core file per run would only litter the machine.
void no_core_files() {
  rlimit limit{};
  ::getrlimit(RLIMIT_CORE, &limit);
  // Lowers the soft limit and leaves the hard one as it was. Child processes inherit resource
  // limits, so setting it in the test process covers the suites it starts afterwards, for the rest
  // of this process's life.
  limit.rlim_cur = 0;
  ::setrlimit(RLIMIT_CORE, &limit);
}

// Arms the sample tests that end the process. Without it terminate_from_thread simply passes.
const Environment kEndProcess = {{"SAMPLE_SUITE_END_PROCESS", "1"}};

// --ignored is needed because the test is ignored by default. One thread makes its label come out
// before it runs, so the label is there to be checked when the process dies.
const std::vector<std::string> kEndingRun = {"--ignored", "--test-threads", "1", "--exact",
                                             "terminate_from_thread"};

TEST(SampleConsole, FailureThatEndsTheProcessShowsTheCapturedOutputFirst) {
  no_core_files();
  // The captured lines follow the label directly, with neither a result nor a line feed between,
  // because the process ends before there is a result.
  const std::string printed =
      run_start(1) +
      "test terminate_from_thread ... printed before the end\nprinted by the thread\n";
  // The failure happens in a thread that the test started, hence '<unnamed>' in place of the
  // test's name.
  const std::string report =
      "\nthread '<unnamed>' (<id>) panicked at tests/samples/sample_suite.cpp:<line>:<column>:\n"
      "the thread's failure ends the process\n";

  const ProgramResult apart = run_suite(Suite::Samples, kEndingRun, kEndProcess);
  EXPECT_EQ(apart.exit_code, std::nullopt);
  EXPECT_EQ(apart.signal, SIGABRT);
  expect_same_text(printed, apart.out);
  const std::string err = mask_varying(apart.err);
  // Compares just the start of standard error, as more text may follow the report. If the output
  // is shorter than expected, substr returns what there is and the comparison fails with a
  // readable difference.
  expect_same_text(report, err.substr(0, report.size()));

  // On one pipe the order shows: what the test printed, then the report.
  const ProgramResult joined =
      run_suite(Suite::Samples, kEndingRun, kEndProcess, OutputWiring::ErrIntoOut);
  EXPECT_EQ(joined.signal, SIGABRT);
  const std::string out = mask_varying(joined.out);
  expect_same_text(printed + report, out.substr(0, printed.size() + report.size()));
}

TEST(SampleConsole, AnExitWhileTestsRunIsAFailure) {
  const test_aids::ScratchDirectory directory;
  // quit_lingers leaves a mark at this path once it runs. The path lies in a fresh scratch
  // directory, so no mark from another run can be found there.
  Environment lingering = kEndProcess;
  lingering.emplace_back("SAMPLE_SUITE_MARKER", (directory.path() / "lingering").string());
  struct ExitCase {
    std::string what;
    std::vector<std::string> arguments;
    Environment environment;
    std::string out;
    std::string running;
  };
  // With one thread the label is written before the test starts, so the output stops after
  // "quit_by_exit ... ". With two threads a label comes with its result, so nothing follows the
  // start line. The error names the running tests, separated by commas.
  const std::vector<ExitCase> cases = {
      // No summary follows, and the failure before the exit still counts.
      {"after a failure, one thread",
       {"--include-ignored", "--test-threads", "1", "--exact", "fail_message", "quit_by_exit"},
       kEndProcess,
       run_start(2) + "test fail_message ... FAILED\ntest quit_by_exit ... ",
       "quit_by_exit"},
      // quit_by_exit waits for quit_lingers to be running.
      {"two running, two threads",
       {"--ignored", "--test-threads", "2", "--exact", "quit_by_exit", "quit_lingers"},
       lingering,
       run_start(2),
       "quit_by_exit, quit_lingers"},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramResult result = run_suite(Suite::Samples, c.arguments, c.environment);
    EXPECT_EQ(result.exit_code, 101);
    // The whole output is compared, so a summary or a failures block after the last label would
    // make this fail. fail_message leaves its FAILED line and no report.
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err,
              "error: exit was called while tests were still running: " + c.running + "\n");
  }
}

TEST(SampleConsole, FailureThatEndsTheProcessWithoutCaptureIsNotHandled) {
  no_core_files();
  std::vector<std::string> arguments = kEndingRun;
  arguments.emplace_back("--no-capture");
  const ProgramResult result = run_suite(Suite::Samples, arguments, kEndProcess);
  EXPECT_EQ(result.signal, SIGABRT);
  // The test printed straight to the console; nobody reports the failure in
  // the runner's form.
  EXPECT_EQ(result.out, run_start(1) +
                            "test terminate_from_thread ... printed before the end\n"
                            "printed by the thread\n");
  // The rest of standard error is left open, since what the C++ runtime writes on an abort differs
  // between libraries. The stream shows that text if the check fails.
  EXPECT_EQ(result.err.find("panicked at"), std::string::npos) << result.err;
}

TEST(SampleConsole, ASignalWhileTheCleanUpRunsWaitsForIt) {
  struct RepeatCase {
    int first;
    int again;
    bool later;  // sent more than a moment after the first
    bool waits;  // the clean-up ends before the process does
  };
  // What decides is the signal and the time together. A second SIGINT soon after the first counts
  // as the same request, and a different signal waits however late it comes. Just SIGINT followed
  // later by SIGINT cuts the clean-up short.
  const RepeatCase cases[] = {
      // The same request delivered twice, or another one: each waits.
      {SIGTERM, SIGTERM, false, true},
      {SIGINT, SIGINT, false, true},
      {SIGINT, SIGTERM, false, true},
      {SIGHUP, SIGINT, true, true},
      {SIGINT, SIGTERM, true, true},
      // A person pressing Ctrl-C again: the process ends at once.
      {SIGINT, SIGINT, true, false},
  };
  for (const RepeatCase& c : cases) {
    SCOPED_TRACE(std::string(::strsignal(c.first)) + ", then " + ::strsignal(c.again) +
                 (c.later ? " later" : ""));
    const test_aids::ScratchDirectory directory;
    const std::filesystem::path& held = directory.path();
    // Polls for a file in the scratch directory. These files are how the two processes keep step:
    // "running" and "began" come from the suite, "may-end" from this test, and "ended" shows that
    // the clean-up was completed.
    const auto made = [&held](const char* name) {
      return wait_until([&] { return std::filesystem::exists(held / name); });
    };
    Environment environment = kEndProcess;
    environment.emplace_back("SAMPLE_SUITE_MARKER", (held / "running").string());
    environment.emplace_back("SAMPLE_SUITE_CLEANUP", held.string());
    const ProgramResult result =
        run_suite(Suite::Samples, {"--ignored", "--test-threads", "1", "--exact", "quit_lingers"},
                  environment, OutputWiring::Separate, [&](int pid) {
                    // The first signal must find the test running. Sent earlier, it could end the
                    // suite before there was anything to clean up.
                    made("running");
                    ::kill(pid, c.first);
                    // The second signal must arrive during the clean-up, so it waits for the
                    // clean-up's own mark and not for a fixed time.
                    made("began");
                    if (c.later) {
                      // The extra 200 ms put the second signal clearly beyond the moment within
                      // which a repeated interrupt counts as the same one.
                      std::this_thread::sleep_for(runner::platform::kRepeatedInterruptMoment +
                                                  std::chrono::milliseconds(200));
                    }
                    ::kill(pid, c.again);
                    if (c.waits) {
                      // The clean-up may be released only after the second signal has been taken.
                      // Otherwise the process could finish first, and the case would pass without
                      // having tested the repeat.
                      wait_until_taken(pid, c.again);
                    } else {
                      // Here the process must go while the clean-up is still held. Releasing it
                      // sooner could let it complete and write "ended", which this case requires
                      // to be absent.
                      wait_until([pid] { return process_is_gone(pid); });
                    }
                    // The temporary stream creates an empty file and closes it at once; its
                    // existence is the message.
                    std::ofstream{held / "may-end"};
                  });
    // A process that waited still ends by the first signal, whatever came second: SIGHUP then
    // SIGINT gives SIGHUP. In the last case both are SIGINT, so this line cannot tell them apart
    // and the check for "ended" does.
    EXPECT_EQ(result.signal, c.waits ? c.first : c.again);
    EXPECT_EQ(std::filesystem::exists(held / "ended"), c.waits);
    EXPECT_EQ(result.out, run_start(1) + "test quit_lingers ... ");
    EXPECT_EQ(result.err, "");
  }
}

}  // namespace
}  // namespace e2e
