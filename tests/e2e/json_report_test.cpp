// The JSON event stream seen from outside: the golden suite and the sample
// suite run with --format json, their lines compared byte for byte with only
// times, benchmark figures, thread ids and failure locations masked, and
// every stream read back by a strict JSON parser.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/machine_formats.hpp"

namespace e2e {
namespace {

// Runs two built test programs with JSON output, through run_json, and compares the event lines
// they print with text put together here. run_json also feeds the stream to the JSON reader and
// expects an empty standard error, so a test that goes through it gets both checks before its own.
// Expected text is built from small helpers (test_started, suite_finished, report_of) that write
// placeholders such as <exec_time>; the real output must pass through masked() before it is
// compared with them. The sample suite's size is not fixed here but counted once from its listing,
// and the filtered_out figures are derived from it. The golden suite's nine scenarios are written
// as plain numbers in the expectations.
const std::string kGoldenSuite = GOLDEN_VESK_PATH;
const std::string kSampleSuite = SAMPLE_SUITE_PATH;

// What the sample suite prints, as JSON text: its special text with a tab,
// quotes, the bytes 0x01 and 0x7f, markup and two line feeds in a row...
const std::string kSpecial =
    R"(tab\there \"quoted\" 'single' \u0001 \u007f ]]> <? & < > \\ back\n\nafter two line feeds\n)";
// ...its text with bytes that are no UTF-8, each sequence one U+FFFD...
const std::string kInvalidUtf8 =
    "bad \xEF\xBF\xBD byte, cut \xEF\xBF\xBD sequence, \xC3\xA9 fine\\n";
// ...the name of its test with the same kinds of bytes, a line feed among them...
const std::string kOddName = R"(odd::name\twith \"quotes\" \u0001 \u007f )"
                             "\xEF\xBF\xBD"
                             R"( ]]> <? & <\nend)";
// ...and the note that ends the first failure report of a process.
const std::string kNote =
    R"(note: run with `BACKTRACE_MODE=1` environment variable to display a backtrace\n)";

// The failure report that a test's failure adds to its output.
std::string report_of(const std::string& name, const std::string& message) {
  // The result is a piece of a JSON string, not plain text: in these raw strings \n is a backslash
  // and an n. Name and message must therefore arrive already escaped, as kSpecial and kOddName
  // are. The report opens with a line feed of its own, so it follows a test's earlier output after
  // an empty line when that output ended in a line feed.
  return R"(\nthread ')" + name + R"(' (<id>) panicked at <location>:\n)" + message + R"(\n)" +
         kNote;
}

// Brings real output into the form the expected text is written in. Failure reports come first,
// giving <id> and <location>; then the number after each listed key gives way to a placeholder of
// the same name, so "median": 120 turns into "median": <median>. The search text includes the
// quotes, the colon and one space, so it depends on the exact spacing of the stream. A new
// measured member needs its key in this list.
std::string masked(const std::string& stream) {
  std::string text = mask_failure_reports(stream);
  for (const char* key : {"exec_time", "median", "deviation", "mib_per_second"}) {
    text = mask_numbers_after(text, "\"" + std::string(key) + "\": ", "<" + std::string(key) + ">");
  }
  return text;
}

// Checks what holds for a JSON run whatever its outcome, and leaves the exit code to the caller
// because failing suites pass through here too. The checks are EXPECTs, so after a rejected stream
// the result still comes back and the caller's comparison adds its own message.
ProgramResult run_json(const std::string& suite, std::vector<std::string> arguments,
                       const Environment& environment = {}) {
  ProgramResult result = run_in_format(suite, "json", std::move(arguments), environment);
  const ConsumerReading reading = read_back("json", result.out);
  EXPECT_TRUE(reading.accepted) << reading.complaint << "in:\n" << result.out;
  EXPECT_EQ(result.err, "");
  return result;
}

// std::getline drops the line feeds and gives no extra empty line after a final one: "a\nb\n" and
// "a\nb" both yield two lines. Line counts taken from this are counts of events, but a missing
// last line feed goes unnoticed here; the byte comparisons have to catch that.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened is recorded as a
// failure without stopping the test, and the empty text returned then makes the later lookups fail
// as well.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) ADD_FAILURE() << "cannot read " << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The table entries of the sample suite, counted from its listing.
std::size_t sample_suite_size() {
  // The static makes the listing run once per process, on first use, however many cases ask for
  // the size. Tests and benchmarks both count, since the search looks at the event and not at the
  // type; the suite line says "discovery" and does not match. A test name cannot imitate the
  // searched text, because quotes inside a JSON string are escaped.
  static const std::size_t size = [] {
    const ProgramResult result = run_json(kSampleSuite, {"--list"});
    std::size_t count = 0;
    for (const std::string& line : lines_of(result.out)) {
      count += line.find(R"("event": "discovered")") != std::string::npos;
    }
    return count;
  }();
  return size;
}

// The order of the fields matters: the cases fill them by position, so {0, 1, 0, 0} is one failed
// test and {0, 0, 0, 2} is two measured benchmarks.
struct Counts {
  std::size_t passed = 0;
  std::size_t failed = 0;
  std::size_t ignored = 0;
  std::size_t measured = 0;
};

// The closing line of a run. Failures alone decide between "failed" and "ok"; a run with nothing
// but ignored tests is still "ok". The time is written as its placeholder, so this text matches
// masked output only. The line feed at the end belongs to the result, and callers comparing single
// lines have to allow for it.
std::string suite_finished(const Counts& counts, std::size_t filtered_out) {
  return std::string(R"({ "type": "suite", "event": ")") + (counts.failed > 0 ? "failed" : "ok") +
         R"(", "passed": )" + std::to_string(counts.passed) + R"(, "failed": )" +
         std::to_string(counts.failed) + R"(, "ignored": )" + std::to_string(counts.ignored) +
         R"(, "measured": )" + std::to_string(counts.measured) + R"(, "filtered_out": )" +
         std::to_string(filtered_out) + R"(, "exec_time": <exec_time> })" + "\n";
}

// The name goes in unchanged and must already be JSON text. The result ends in a line feed.
std::string test_started(const std::string& name) {
  return R"({ "type": "test", "event": "started", "name": ")" + name + "\" }\n";
}

// The stream of a run of one test of the sample suite.
std::string one_test_stream(const std::string& name, const std::string& result,
                            const Counts& counts) {
  // Four lines: suite start, test start, the given result, suite end. An ignored test has a start
  // line as well, although it does not run. Since exactly one entry is selected, the rest of the
  // suite must appear as filtered_out: with 230 entries that would be 229. The result is passed
  // without its line feed, which is added here.
  return R"({ "type": "suite", "event": "started", "test_count": 1 })"
         "\n" +
         test_started(name) + result + "\n" + suite_finished(counts, sample_suite_size() - 1);
}

// --- The golden suite ---

// The position of a scenario's name in the suite's source, where its
// function is defined: line, first column, column after its end.
struct Position {
  // Lines and columns count from 1, and the end column is the one just after the last character.
  // For golden_setup, with 12 characters, start_col is 6 and end_col is 18. A position of all
  // zeros means that no definition was found.
  std::size_t line = 0;
  std::size_t start_col = 0;
  std::size_t end_col = 0;
};

// Reads the expected position from the source itself, so moving a scenario within its file does
// not break the listing test. The rfind with position 0 accepts a match only at the very start of
// a line, which passes over indented text and calls. The first such line wins, so a forward
// declaration above the definition would be taken instead.
Position position_in_source(const std::string& source, const std::string& name) {
  const std::vector<std::string> lines = lines_of(source);
  const std::string definition = "void " + name + "()";
  for (std::size_t index = 0; index < lines.size(); ++index) {
    // At the start of its line, the name stands after "void ", at column 6.
    if (lines[index].rfind(definition, 0) == 0) return {index + 1, 6, 6 + name.size()};
  }
  ADD_FAILURE() << "no definition of " << name;
  return {};
}

// Start and end line are the same because the expected range covers just the function's name. The
// order of kScenarioNames must be the order of the listing, as the whole text is compared. The
// totals of 9 are literals: a new scenario needs them changed here and in the run tests below.
TEST(JsonStream, GoldenListingNamesEachScenarioWhereItsFunctionStands) {
  const std::string source =
      read_file(std::filesystem::path(E2E_SOURCE_DIR).parent_path() / "golden_vesk.cpp");
  std::string expected = R"({ "type": "suite", "event": "discovery" })"
                         "\n";
  for (const std::string& name : kScenarioNames) {
    const Position at = position_in_source(source, name);
    expected += R"({ "type": "test", "event": "discovered", "name": ")" + name +
                R"(", "ignore": false, "ignore_message": "", )"
                R"("source_path": "tests/golden_vesk.cpp", "start_line": )" +
                std::to_string(at.line) + R"(, "start_col": )" + std::to_string(at.start_col) +
                R"(, "end_line": )" + std::to_string(at.line) + R"(, "end_col": )" +
                std::to_string(at.end_col) + " }\n";
  }
  expected += R"({ "type": "suite", "event": "completed", "tests": 9, "benchmarks": 0, )"
              R"("total": 9, "ignored": 0 })"
              "\n";
  const ProgramResult result = run_json(kGoldenSuite, {"--list"});
  EXPECT_EQ(result.exit_code, 0);
  expect_same_report(expected, result.out);
}

// A filter that selects nothing is not an error: the exit code stays 0, and the discovery and
// completed lines still enclose the empty list.
TEST(JsonStream, GoldenListingWithoutMatchWritesOnlyTheFrame) {
  const ProgramResult result = run_json(kGoldenSuite, {"--list", "no_such_scenario"});
  EXPECT_EQ(result.exit_code, 0);
  expect_same_report(R"({ "type": "suite", "event": "discovery" })"
                     "\n"
                     R"({ "type": "suite", "event": "completed", "tests": 0, "benchmarks": 0, )"
                     R"("total": 0, "ignored": 0 })"
                     "\n",
                     result.out);
}

// The expected stream of a serial run without options, with each start line directly followed by
// its result line, in the order of kScenarioNames. It holds the <exec_time> placeholder and is to
// be compared with masked output. The shuffle test uses it again as a set of lines.
std::string golden_run_stream() {
  std::string expected = R"({ "type": "suite", "event": "started", "test_count": 9 })"
                         "\n";
  for (const std::string& name : kScenarioNames) {
    expected += test_started(name) + R"({ "type": "test", "name": ")" + name +
                R"(", "event": "ok" })" + "\n";
  }
  return expected + suite_finished({9, 0, 0, 0}, 0);
}

// One thread is what makes the order of lines predictable; with more, start and result lines of
// different scenarios may mix.
TEST(JsonStream, GoldenSerialRunReportsEachScenarioBetweenTheSuiteLines) {
  const ProgramResult result = run_json(kGoldenSuite, {"--test-threads", "1"});
  EXPECT_EQ(result.exit_code, 0);
  expect_same_report(golden_run_stream(), masked(result.out));
}

// A shuffled order is not predicted here, so the test checks its shape instead. The 20 lines are
// the suite start, nine pairs of start and result, and the suite end. The count is an ASSERT
// because the steps after it index into the lines and erase the first one.
TEST(JsonStream, GoldenRunWithShuffleSeedNamesTheSeedAndRunsEveryScenarioOnce) {
  const ProgramResult result =
      run_json(kGoldenSuite, {"--test-threads", "1", "--shuffle-seed", "42"});
  EXPECT_EQ(result.exit_code, 0);
  std::vector<std::string> lines = lines_of(masked(result.out));
  ASSERT_EQ(lines.size(), 20u) << result.out;
  EXPECT_EQ(lines.front(),
            R"({ "type": "suite", "event": "started", "test_count": 9, "shuffle_seed": 42 })");
  // A serial run: each scenario's result line right after its start line.
  const std::string start = R"({ "type": "test", "event": "started", "name": ")";
  // The index takes the odd values 1 to 17, the start lines of the nine pairs; at 19, the suite's
  // closing line, at + 1 is no longer below 20 and the loop ends.
  for (std::size_t at = 1; at + 1 < lines.size(); at += 2) {
    ASSERT_EQ(lines[at].rfind(start, 0), 0u) << lines[at];
    // The name lies between the fixed beginning and the last three characters of the line, which
    // are a quote, a space and a brace.
    const std::string name = lines[at].substr(start.size(), lines[at].size() - start.size() - 3);
    EXPECT_EQ(lines[at + 1], R"({ "type": "test", "name": ")" + name + R"(", "event": "ok" })");
  }
  // The same lines as the unshuffled run, the first one aside.
  std::vector<std::string> unshuffled = lines_of(golden_run_stream());
  // The first line has to go because only the shuffled run names a seed in it. Sorting both sides
  // then removes the order but keeps duplicates, so a scenario run twice or left out still shows
  // up as a difference.
  lines.erase(lines.begin());
  unshuffled.erase(unshuffled.begin());
  std::sort(lines.begin(), lines.end());
  std::sort(unshuffled.begin(), unshuffled.end());
  EXPECT_EQ(lines, unshuffled);
}

// With every scenario filtered out the run is still "ok": all four counts are 0 and filtered_out
// is 9.
TEST(JsonStream, GoldenRunWithoutMatchStartsWithZeroTests) {
  const ProgramResult result = run_json(kGoldenSuite, {"no_such_scenario"});
  EXPECT_EQ(result.exit_code, 0);
  expect_same_report(R"({ "type": "suite", "event": "started", "test_count": 0 })"
                     "\n" +
                         suite_finished({}, 9),
                     masked(result.out));
}

// --- The sample suite ---

TEST(JsonStream, SampleListingShowsKindsIgnoreFlagsAndMessages) {
  const ProgramResult result = run_json(
      kSampleSuite,
      {"--list", "--exact", "bench_plain", "ignored_plain", "ignored_with_message", "pass_plain"});
  EXPECT_EQ(result.exit_code, 0);
  // Where a row stands depends on the compiler's idea of a call's column.
  std::string listing = result.out;
  // All four numbers share the placeholder <n>, unlike the measured values in masked(), so the
  // expected rows can share one position text.
  for (const char* key : {"start_line", "start_col", "end_line", "end_col"}) {
    listing = mask_numbers_after(listing, "\"" + std::string(key) + "\": ", "<n>");
  }
  const std::string position =
      R"("source_path": "tests/samples/sample_suite.cpp", )"
      R"("start_line": <n>, "start_col": <n>, "end_line": <n>, "end_col": <n> })"
      "\n";
  // Ignored tests are counted twice in the last line, among the tests and again as ignored: three
  // tests, two of them ignored, and one benchmark make a total of 4, not 6. An empty
  // ignore_message is written out for entries that have none.
  expect_same_report(
      R"({ "type": "suite", "event": "discovery" })"
      "\n"
      R"({ "type": "benchmark", "event": "discovered", "name": "bench_plain", "ignore": false, )"
      R"("ignore_message": "", )" +
          position +
          R"({ "type": "test", "event": "discovered", "name": "ignored_plain", "ignore": true, )"
          R"("ignore_message": "", )" +
          position +
          R"({ "type": "test", "event": "discovered", "name": "ignored_with_message", )"
          R"("ignore": true, "ignore_message": "not ready yet", )" +
          position +
          R"({ "type": "test", "event": "discovered", "name": "pass_plain", "ignore": false, )"
          R"("ignore_message": "", )" +
          position +
          R"({ "type": "suite", "event": "completed", "tests": 3, "benchmarks": 1, "total": 4, )"
          R"("ignored": 2 })"
          "\n",
      listing);
}

// One run that must select exactly one test, since one_test_stream writes a test_count of 1. The
// name is kept apart from the arguments because the stream holds it escaped, while the selection
// may be a mere part of it, as with "odd::".
struct ResultCase {
  std::string title;
  std::vector<std::string> arguments;  // the test's selection and options
  Environment environment;
  std::string name;    // the test's name as the stream writes it
  std::string result;  // its result line, masked, without the line feed
  Counts counts;
};

// The table is built from kSpecial, kInvalidUtf8, kOddName and kNote, which must stay above it:
// constants in one source file are initialized in the order of their definitions. The cases fix
// the order of members after the event: exec_time, stdout, then message or reason. In
// print_special_fails the special text stands three times, twice as output and once as the panic
// message inside the report. A test failed for its time has no failure report, as it did not
// panic.
const std::vector<ResultCase> kResultCases = {
    {"a failing test: its output and failure report in stdout",
     {"--exact", "fail_message"},
     {},
     "fail_message",
     R"({ "type": "test", "name": "fail_message", "event": "failed", "stdout": ")" +
         report_of("fail_message", R"(assertion `left == right` failed\n  left: 1\n right: 2)") +
         R"(" })",
     {0, 1, 0, 0}},
    {"escapes in the output of a failing test",
     {"--exact", "print_special_fails"},
     {},
     "print_special_fails",
     R"({ "type": "test", "name": "print_special_fails", "event": "failed", "stdout": ")" +
         kSpecial + kSpecial + report_of("print_special_fails", kSpecial) + R"(" })",
     {0, 1, 0, 0}},
    {"bytes that are no UTF-8 become U+FFFD",
     {"--exact", "print_invalid_utf8_fails"},
     {},
     "print_invalid_utf8_fails",
     R"({ "type": "test", "name": "print_invalid_utf8_fails", "event": "failed", "stdout": ")" +
         kInvalidUtf8 + report_of("print_invalid_utf8_fails", kInvalidUtf8) + R"(" })",
     {0, 1, 0, 0}},
    {"a name with any bytes stays one text",
     {"odd::"},
     {},
     kOddName,
     R"({ "type": "test", "name": ")" + kOddName + R"(", "event": "failed", "stdout": ")" +
         kSpecial + kSpecial + report_of(kOddName, kSpecial) + R"(" })",
     {0, 1, 0, 0}},
    {"a passing test's output is not shown by default",
     {"--exact", "pass_prints"},
     {},
     "pass_prints",
     R"({ "type": "test", "name": "pass_prints", "event": "ok" })",
     {1, 0, 0, 0}},
    {"a passing test's output is shown with --show-output",
     {"--exact", "pass_prints", "--show-output"},
     {},
     "pass_prints",
     R"({ "type": "test", "name": "pass_prints", "event": "ok", )"
     R"("stdout": "a line to standard output\na line to standard error\n" })",
     {1, 0, 0, 0}},
    {"escapes in the output of a passing test with --show-output",
     {"--exact", "print_special", "--show-output"},
     {},
     "print_special",
     R"({ "type": "test", "name": "print_special", "event": "ok", "stdout": ")" + kSpecial +
         R"(" })",
     {1, 0, 0, 0}},
    {"no stdout member for empty output, even with --show-output",
     {"--exact", "pass_plain", "--show-output"},
     {},
     "pass_plain",
     R"({ "type": "test", "name": "pass_plain", "event": "ok" })",
     {1, 0, 0, 0}},
    {"a failure with a message: message after stdout, quotes and line feeds escaped",
     {"--exact", "should_panic_text_mismatch"},
     {},
     "should_panic_text_mismatch",
     R"({ "type": "test", "name": "should_panic_text_mismatch", "event": "failed", "stdout": ")" +
         report_of("should_panic_text_mismatch", "bang") +
         R"(", "message": "panic did not contain expected string\n      panic message: )"
         R"(\"bang\"\n expected substring: \"boom\"" })",
     {0, 1, 0, 0}},
    {"an ignored test without a message ends after its event word",
     {"--exact", "ignored_plain"},
     {},
     "ignored_plain",
     R"({ "type": "test", "name": "ignored_plain", "event": "ignored" })",
     {0, 0, 1, 0}},
    {"an ignored test with a message",
     {"--exact", "ignored_with_message"},
     {},
     "ignored_with_message",
     R"({ "type": "test", "name": "ignored_with_message", "event": "ignored", )"
     R"("message": "not ready yet" })",
     {0, 0, 1, 0}},
    {"a unit test over its time limit: time, output and reason",
     {"--exact", "pass_prints", "--ensure-time"},
     {{"TEST_TIME_UNIT", "0,0"}},
     "pass_prints",
     R"({ "type": "test", "name": "pass_prints", "event": "failed", "exec_time": <exec_time>, )"
     R"("stdout": "a line to standard output\na line to standard error\n", )"
     R"("reason": "time limit exceeded" })",
     {0, 1, 0, 0}},
    {"an integration test over its time limit",
     {"--exact", "slow_pass", "--ensure-time"},
     {{"TEST_TIME_INTEGRATION", "1,2"}},
     "slow_pass",
     R"({ "type": "test", "name": "slow_pass", "event": "failed", "exec_time": <exec_time>, )"
     R"("reason": "time limit exceeded" })",
     {0, 1, 0, 0}},
    {"the execution time with --report-time",
     {"--exact", "pass_plain", "--report-time"},
     {},
     "pass_plain",
     R"({ "type": "test", "name": "pass_plain", "event": "ok", "exec_time": <exec_time> })",
     {1, 0, 0, 0}},
    {"no execution time for a test that did not run, even with --report-time",
     {"--exact", "ignored_with_message", "--report-time"},
     {},
     "ignored_with_message",
     R"({ "type": "test", "name": "ignored_with_message", "event": "ignored", )"
     R"("message": "not ready yet" })",
     {0, 0, 1, 0}},
};

// One thread is set first and the case's own options follow. The exit code is derived from the
// case's counts: 101 with a failure, otherwise 0, which includes ignored tests. SCOPED_TRACE adds
// the case's title to failures, those raised inside run_json among them.
TEST(JsonStream, SampleResultsCarryTheirMembersInOrder) {
  for (const ResultCase& c : kResultCases) {
    SCOPED_TRACE(c.title);
    std::vector<std::string> arguments = {"--test-threads", "1"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ProgramResult result = run_json(kSampleSuite, arguments, c.environment);
    EXPECT_EQ(result.exit_code, c.counts.failed > 0 ? 101 : 0);
    expect_same_report(one_test_stream(c.name, c.result, c.counts), masked(result.out));
  }
}

// The parser reads the escapes back as the bytes the test wrote, invalid
// ones replaced.
TEST(JsonStream, ParserReadsBackTheTextsTheTestWrote) {
  const ProgramResult result =
      run_json(kSampleSuite, {"--test-threads", "1", "--show-output", "print_", "odd::"});
  const ConsumerReading reading = read_back("json", result.out);
  ASSERT_TRUE(reading.accepted) << reading.complaint;
  for (const std::string_view read : {
           R"("name": "odd::name\twith \"quotes\" \u0001 \u007f \ufffd ]]> <? & <\nend", )",
           R"("stdout": "tab\there \"quoted\" 'single' \u0001 \u007f ]]> <? & < > \\ back\n\n)"
           R"(after two line feeds\n", "type": "test"})",
           R"("stdout": "bad \ufffd byte, cut \ufffd sequence, \u00e9 fine\n", "type": "test"})",
       }) {
    EXPECT_NE(reading.dump.find(read), std::string::npos) << read << "\nnot in:\n" << reading.dump;
  }
}

TEST(JsonStream, ExecutionTimeIsInSeconds) {
  const ProgramResult result = run_json(kSampleSuite, {"--exact", "slow_pass", "--report-time"});
  const std::string key = R"("exec_time": )";
  // The first match is the time of the test itself, whose result line comes before the suite's
  // closing line with its own exec_time. The output must stay unmasked here, as the number is what
  // is tested.
  const std::size_t at = result.out.find(key);
  ASSERT_NE(at, std::string::npos) << result.out;
  // slow_pass sleeps for 1.1 seconds; a result in milliseconds or
  // nanoseconds would be far larger.
  const double seconds = std::strtod(result.out.c_str() + at + key.size(), nullptr);
  EXPECT_GE(seconds, 1.1);
  EXPECT_LT(seconds, 100.0);
}

// The two benchmarks differ in one member: bench_bytes has a mib_per_second, and for bench_plain
// the member is left out rather than written as 0. Bench lines carry no "event". In the closing
// line both count as measured and not as passed, and since the suite's size includes benchmarks,
// the two are subtracted from it.
TEST(JsonStream, BenchmarksWriteBenchLinesWithTheirRateOnlyWhenNotZero) {
  const ProgramResult result =
      run_json(kSampleSuite, {"--bench", "--exact", "bench_bytes", "bench_plain"});
  EXPECT_EQ(result.exit_code, 0);
  const std::string expected = R"({ "type": "suite", "event": "started", "test_count": 2 })"
                               "\n" +
                               test_started("bench_bytes") +
                               R"({ "type": "bench", "name": "bench_bytes", "median": <median>, )"
                               R"("deviation": <deviation>, "mib_per_second": <mib_per_second> })"
                               "\n" +
                               test_started("bench_plain") +
                               R"({ "type": "bench", "name": "bench_plain", "median": <median>, )"
                               R"("deviation": <deviation> })"
                               "\n" +
                               suite_finished({0, 0, 0, 2}, sample_suite_size() - 2);
  expect_same_report(expected, masked(result.out));
}

// The seed is 2^64 - 1, the largest unsigned 64-bit value. A seed passed through a signed type or
// a double would come out changed, for example as -1 or rounded.
TEST(JsonStream, SampleRunWithShuffleSeedNamesTheSeed) {
  const ProgramResult result =
      run_json(kSampleSuite, {"--exact", "pass_plain", "--shuffle-seed", "18446744073709551615"});
  const std::vector<std::string> lines = lines_of(result.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), R"({ "type": "suite", "event": "started", "test_count": 1, )"
                           R"("shuffle_seed": 18446744073709551615 })");
}

// Many tests on several threads: every line stays whole and each test has
// its start line before its result line.
TEST(JsonStream, ParallelRunKeepsEveryLineWhole) {
  const ProgramResult result = run_json(kSampleSuite, {"--test-threads", "4", "many_"});
  EXPECT_EQ(result.exit_code, 0);
  const std::vector<std::string> lines = lines_of(masked(result.out));
  ASSERT_EQ(lines.size(), 402u);
  EXPECT_EQ(lines.front(), R"({ "type": "suite", "event": "started", "test_count": 200 })");
  EXPECT_EQ(lines.back() + "\n", suite_finished({200, 0, 0, 0}, sample_suite_size() - 200));
  for (int i = 0; i < 200; ++i) {
    const std::string number = std::to_string(i);
    std::string name = "many_";
    // Pads the number to four digits: 7 gives many_0007 and 199 gives many_0199. The subtraction
    // is unsigned, so a number must not have more than four digits.
    name.append(4 - number.size(), '0');
    name += number;
    // test_started ends in a line feed that lines_of has removed from the output, so the search
    // below leaves off the last character.
    const std::string start_line = test_started(name);
    const auto started =
        std::find(lines.begin(), lines.end(), start_line.substr(0, start_line.size() - 1));
    const auto finished =
        std::find(lines.begin(), lines.end(),
                  R"({ "type": "test", "name": ")" + name + R"(", "event": "ok" })");
    // Both lines must be known to exist before their order is compared: a missing result line
    // would give end(), which lies after any start line and would pass as finished later.
    ASSERT_NE(started, lines.end()) << name;
    ASSERT_NE(finished, lines.end()) << name;
    EXPECT_LT(started, finished) << name;
  }
}

}  // namespace
}  // namespace e2e
