// The golden suite's console reports seen from outside: passing runs and
// listings against the stand-in, its selection and order, and a failing
// scenario against a fake tool named by VESK_BINARY.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/fake_tools.hpp"
#include "tests/e2e/masking.hpp"
#include "tests/e2e/suites.hpp"
#include "tests/golden_names.hpp"

namespace e2e {
namespace {

using golden::kScenarioNames;

// The suite's source file as it registers it: with the platform's
// separator.
const std::string kSourcePath =
    std::filesystem::path("tests/golden_vesk.cpp").make_preferred().string();

// Only backslashes are doubled, as a JSON string needs: `tests\golden_vesk.cpp` comes back as
// `tests\\golden_vesk.cpp`, and a path with forward slashes comes back unchanged.
std::string json_escaped_backslashes(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// Each line followed by a line feed.
std::string text_of(const std::vector<std::string>& lines) {
  std::string text;
  // An empty element becomes a bare line feed, which is how the callers spell a blank line: {"",
  // "running 2 tests"} gives "\nrunning 2 tests\n".
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Result lines of passing tests, in the order of the names given. With one thread that order is
// itself part of what a test checks.
std::string pretty_lines(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += "test " + name + " ... ok\n";
  return text;
}

// Only a count of 1 takes the singular; 0 gives "running 0 tests". `seed_part` goes in as it
// stands, so it must bring its own leading space, as " (shuffle seed: 1)" does.
std::string run_start(std::size_t count, const std::string& seed_part = "") {
  return "\nrunning " + std::to_string(count) + (count == 1 ? " test" : " tests") + seed_part +
         "\n";
}

// The leading line feed does two jobs: after pretty lines, which end in one, it makes a blank
// line; after terse dots, which do not, it only ends their line. "<time>" has to match what the
// masking puts in place of the real duration.
std::string passing_summary(std::size_t passed, std::size_t filtered_out) {
  return "\ntest result: ok. " + std::to_string(passed) + " passed; 0 failed; 0 ignored; " +
         "0 measured; " + std::to_string(filtered_out) + " filtered out; finished in <time>s\n\n";
}

struct RunCase {
  std::string what;
  std::vector<std::string> arguments;
  Environment environment;
  std::string out;  // with times masked
};

// The checks do not stop at the first mismatch, so one run shows a wrong exit code, stray error
// output and differing text together. Standard error must be empty whatever the exit code.
void expect_run(const RunCase& c, int exit_code = 0) {
  SCOPED_TRACE(c.what);
  const ProgramResult result = run_suite(Suite::Golden, c.arguments, c.environment);
  EXPECT_EQ(result.exit_code, exit_code);
  EXPECT_EQ(result.err, "");
  // Only the program's output is masked; the expected text must already hold "<time>".
  expect_same_text(c.out, mask_times(result.out));
}

// The pretty cases use one thread because their lines must come in table order; the terse case can
// use two, since nine dots look the same in whatever order the tests end. In each case passed and
// filtered out add up to nine, as 2 and 7 do for the filter "deliver".
TEST(GoldenConsole, PassingRunsAgainstTheStandIn) {
  const std::vector<RunCase> cases = {
      {"pretty, one thread",
       {"--test-threads", "1"},
       {},
       run_start(9) + pretty_lines(kScenarioNames) + passing_summary(9, 0)},
      {"pretty, one thread, worker stacks of 64 KiB",
       {"--test-threads", "1"},
       {{"THREAD_MIN_STACK", "65536"}},
       run_start(9) + pretty_lines(kScenarioNames) + passing_summary(9, 0)},
      // Not UTF-8 on POSIX systems, an unpaired surrogate on Windows: no
      // text, so no VESK_BINARY, and the stand-in runs.
      {"pretty, one thread, a VESK_BINARY that is not text",
       {"--test-threads", "1"},
       {{"VESK_BINARY", "\xff"}},
       run_start(9) + pretty_lines(kScenarioNames) + passing_summary(9, 0)},
      {"terse, one thread",
       {"--test-threads", "1", "--format", "terse"},
       {},
       run_start(9) + "........." + passing_summary(9, 0)},
      {"terse, two threads",
       {"--test-threads", "2", "-q"},
       {},
       run_start(9) + "........." + passing_summary(9, 0)},
      {"a filter",
       {"--test-threads", "1", "deliver"},
       {},
       run_start(2) + pretty_lines({"golden_deliver", "golden_deliver_no_target"}) +
           passing_summary(2, 7)},
      {"a filter under --exact that is only part of names",
       {"--test-threads", "1", "--exact", "deliver"},
       {},
       run_start(0) + passing_summary(0, 9)},
      {"a whole name under --exact",
       {"--test-threads", "1", "--exact", "golden_deliver"},
       {},
       run_start(1) + pretty_lines({"golden_deliver"}) + passing_summary(1, 8)},
  };
  for (const RunCase& c : cases) expect_run(c);
}

TEST(GoldenConsole, ParallelPrettyRunWritesEveryResultLineWhole) {
  const ProgramResult result = run_suite(Suite::Golden, {"--test-threads", "2"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "");
  const std::string out = mask_times(result.out);
  // Results come in the order tests finish; each line must still be whole.
  const std::string head = run_start(9);
  const std::string tail = passing_summary(9, 0);
  // This must stop the test: with shorter output the unsigned subtractions below would wrap round,
  // and substr could throw for a start past the end.
  ASSERT_GE(out.size(), head.size() + tail.size());
  EXPECT_EQ(out.substr(0, head.size()), head);
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  std::vector<std::string> results =
      lines_of(out.substr(head.size(), out.size() - head.size() - tail.size()));
  // Only the actual lines are sorted, so the comparison relies on kScenarioNames being in
  // ascending byte order already. The " ... ok" after each name does not disturb it: the space
  // after golden_deliver sorts before the underscore of golden_deliver_no_target.
  std::sort(results.begin(), results.end());
  EXPECT_EQ(results, lines_of(pretty_lines(kScenarioNames)));
}

// One thread makes the result lines follow the starting order, so the list below pins the shuffle
// itself. The seed must have the same effect, heading included, whether it comes as an argument or
// as a variable.
TEST(GoldenConsole, SeedOneStartsTheScenariosInItsOrder) {
  const std::vector<std::string> seed_one_order = {
      "golden_setup",
      "golden_session_resume_empty",
      "golden_stop_all",
      "golden_list_empty",
      "golden_deliver",
      "golden_cleanup_session_empty",
      "golden_unknown_cmd",
      "golden_stop_nonexistent",
      "golden_deliver_no_target",
  };
  const std::string expected =
      run_start(9, " (shuffle seed: 1)") + pretty_lines(seed_one_order) + passing_summary(9, 0);
  const std::vector<RunCase> cases = {
      {"on the command line",
       {"-Zunstable-options", "--shuffle-seed", "1", "--test-threads", "1"},
       {{"TEST_BOOTSTRAP", "1"}},
       expected},
      {"in the environment",
       {"-Zunstable-options", "--test-threads", "1"},
       {{"TEST_BOOTSTRAP", "1"}, {"TEST_SHUFFLE_SEED", "1"}},
       expected},
  };
  for (const RunCase& c : cases) expect_run(c);
}

TEST(GoldenConsole, ListingsShowTheNineInTableOrder) {
  std::string names;
  for (const std::string& name : kScenarioNames) names += name + ": test\n";
  // The totals follow a blank line only when names come before them; the case that selects nothing
  // expects the totals line alone.
  const std::string pretty = names + "\n9 tests, 0 benchmarks\n";
  const std::vector<RunCase> cases = {
      {"pretty", {"--list"}, {}, pretty},
      {"terse writes no totals", {"--list", "-q"}, {}, names},
      {"a seed does not shuffle a listing",
       {"--list", "-Zunstable-options", "--shuffle-seed", "1"},
       {{"TEST_BOOTSTRAP", "1"}},
       pretty},
      {"a filter",
       {"--list", "deliver"},
       {},
       "golden_deliver: test\ngolden_deliver_no_target: test\n\n2 tests, 0 benchmarks\n"},
      {"nothing selected", {"--list", "--exact", "deliver"}, {}, "0 tests, 0 benchmarks\n"},
      {"junit lists in pretty",
       {"--list", "-Zunstable-options", "--format", "junit"},
       {{"TEST_BOOTSTRAP", "1"}},
       pretty},
      {"json lists in its own format",
       {"--list", "-Zunstable-options", "--format", "json", "--exact", "golden_setup"},
       {{"TEST_BOOTSTRAP", "1"}},
       "{ \"type\": \"suite\", \"event\": \"discovery\" }\n"
       "{ \"type\": \"test\", \"event\": \"discovered\", \"name\": \"golden_setup\", "
       "\"ignore\": false, \"ignore_message\": \"\", \"source_path\": \"" +
           json_escaped_backslashes(kSourcePath) +
           "\", "
           "\"start_line\": 65, \"start_col\": 6, \"end_line\": 65, \"end_col\": 18 }\n"
           "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": 1, \"benchmarks\": 0, "
           "\"total\": 1, \"ignored\": 0 }\n"},
  };
  for (const RunCase& c : cases) expect_run(c);
}

// One element per output line, without its line feed; the two literals of the summary join into
// one element because no comma parts them. It has to stand after kSourcePath, which is initialised
// first only by coming earlier in the file. The counts, 1 passed, 1 failed and 7 filtered out,
// make up the nine scenarios.
const std::vector<std::string> kFailuresBlock = {
    "",
    "failures:",
    "",
    "---- golden_setup stdout ----",
    "",
    "thread 'golden_setup' (<id>) panicked at " + kSourcePath + ":<line>:<column>:",
    "assertion `left == right` failed: exit code mismatch for setup",
    "  left: 3",
    " right: 0",
    "note: run with `BACKTRACE_MODE=1` environment variable to display a backtrace",
    "",
    "",
    "failures:",
    "    golden_setup",
    "",
    "test result: FAILED. 1 passed; 1 failed; 0 ignored; 0 measured; 7 filtered out; "
    "finished in <time>s",
    "",
};

TEST(GoldenConsole, FailingScenarioShowsTheFailuresBlock) {
  struct FailingCase {
    std::string what;
    std::vector<std::string> format;
    std::vector<std::string> result_lines;
  };
  // The two formats differ only in these lines; the heading and the failures block are shared.
  // With two threads the order is still fixed here, list before setup, so the test depends on the
  // fake tool to bring that about.
  const std::vector<FailingCase> cases = {
      {"pretty", {}, {"test golden_list_empty ... ok", "test golden_setup ... FAILED"}},
      {"terse", {"--format", "terse"}, {". 1/2", "golden_setup --- FAILED"}},
  };
  for (const FailingCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ListThenFailingSetup tool;
    // Without --exact these are substring filters, but each matches just one scenario name, which
    // gives the 2 tests run.
    std::vector<std::string> arguments = {"--test-threads", "2", "golden_list_empty",
                                          "golden_setup"};
    arguments.insert(arguments.end(), c.format.begin(), c.format.end());
    const ProgramResult result =
        run_suite(Suite::Golden, arguments, {{"VESK_BINARY", tool.path()}});
    // The status 3 that setup got shows only as "left: 3" in the block; the suite's own exit code
    // for a failed run is 101.
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_EQ(result.err, "");
    std::vector<std::string> lines = {"", "running 2 tests"};
    lines.insert(lines.end(), c.result_lines.begin(), c.result_lines.end());
    lines.insert(lines.end(), kFailuresBlock.begin(), kFailuresBlock.end());
    // The panic line also carries a thread id and a source position, so masking times alone would
    // not do here.
    expect_same_text(text_of(lines), mask_varying(result.out));
  }
}

}  // namespace
}  // namespace e2e
