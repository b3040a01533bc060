/*
 * Starts a chosen suite as a child process in a controlled environment and gives tests the helpers
 * to prepare its files and check its output. A run combines removals of known variables with the
 * caller's settings, then hands the path, arguments and output wiring to run_program. Unreadable
 * files and differing texts are recorded as test failures without ending the test, while a script
 * that cannot be written throws.
 */
#include "tests/e2e/suites.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "runner/text_diff.hpp"

namespace e2e {

const std::vector<std::string> kSuiteVariables = {
    "TEST_NOCAPTURE", "TEST_BOOTSTRAP", "TEST_SHUFFLE", "TEST_SHUFFLE_SEED", "TEST_TIME_UNIT",
    "TEST_TIME_INTEGRATION", "TEST_TIME_DOCTEST", "TEST_THREADS", "THREAD_MIN_STACK",
    "BACKTRACE_MODE",
    // A build system's test protocol (Bazel's, when these tests run under it).
    "TEST_TOTAL_SHARDS", "TEST_SHARD_INDEX", "TEST_SHARD_STATUS_FILE", "XML_OUTPUT_FILE",
    "TESTBRIDGE_TEST_ONLY", "TEST_PREMATURE_EXIT_FILE", "TEST_TMPDIR",
    // The runner's own report files.
    "RUNNER_JSON_FILE", "RUNNER_JUNIT_DETAIL",
    // The golden fixture's and the sample suites' own.
    "VESK_BINARY", "SAMPLE_SUITE_END_PROCESS", "SAMPLE_SUITE_MARKER", "SAMPLE_SUITE_CLEANUP",
    "ROWS_SUITE_DUPLICATES", "GOLDEN_SUITE_DIR", "GOLDEN_SUITE_ACTUAL", "GOLDEN_SUITE_LARGE",
    // The checks' modes: CI only matters to bless mode.
    "GOLDEN_VESK_BLESS", "GOLDEN_VESK_DIFF", "RUNNER_BLESS", "RUNNER_DIFF", "CI"};

ProgramResult run_suite(Suite suite, std::vector<std::string> arguments, const Environment& set,
                        OutputWiring wiring, const std::function<void(int pid)>& while_running) {
  Environment environment;
  // An entry without a value stands for removal. These go in before the caller's, so a variable in
  // both lists, such as TEST_BOOTSTRAP set to 1, is removed first and then set.
  for (const std::string& name : kSuiteVariables) environment.emplace_back(name, std::nullopt);
  environment.insert(environment.end(), set.begin(), set.end());
  ProgramCall call;
  // There is no default, so a new Suite enumerator needs its own case to give the call a path and
  // name.
  switch (suite) {
    case Suite::Golden:
      call.path = GOLDEN_VESK_PATH;
      call.name = "golden_vesk";
      break;
    case Suite::Samples:
      call.path = SAMPLE_SUITE_PATH;
      call.name = "sample_suite";
      break;
    case Suite::Rows:
      call.path = ROWS_SUITE_PATH;
      call.name = "rows_suite";
      break;
    case Suite::Streams:
      call.path = STREAMS_SUITE_PATH;
      call.name = "streams_suite";
      break;
    case Suite::GoldenFiles:
      call.path = GOLDEN_SUITE_PATH;
      call.name = "golden_suite";
      break;
  }
  call.arguments = std::move(arguments);
  call.environment = std::move(environment);
  call.wiring = wiring;
  return run_program(call, while_running);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << path;
    return {};
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_script(const std::filesystem::path& path, std::string_view text) {
  {
    // The inner block closes the stream before the function returns: Linux refuses to execute a
    // file that is still open for writing.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path.string());
  }
  // Replaces the mode with 0700, which also drops any group and other access.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

void expect_same_text(std::string_view expected, std::string_view actual) {
  const std::string difference =
      runner::text_diff::unified_diff(expected, actual, "expected", "actual");
  EXPECT_TRUE(difference.empty()) << "the output differs:\n" << difference;
}

// A final line feed adds no empty line, but inner ones count: "a\n\nb\n" gives "a", "" and "b",
// and empty text gives no lines.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    // Without this break, npos + 1 would wrap to 0, nothing would be removed and the loop would
    // never end.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace e2e
