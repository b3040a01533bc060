// Rows that carry data and tables that name two rows alike, through the
// built rows suite: what its user sees.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/masking.hpp"
#include "tests/e2e/suites.hpp"

namespace e2e {
namespace {

// The suite's source as failure reports show it: with the system's
// separator.
std::string suite_source() {
  // make_preferred turns the slashes into backslashes on Windows and changes nothing on POSIX
  // systems.
  return std::filesystem::path("tests/samples/rows_suite.cpp").make_preferred().string();
}

// The line of the suite's source on which the text first stands.
std::size_t line_of(std::string_view text) {
  // Reading the source at run time lets the expected line number follow edits to the suite, with
  // no number written down here.
  const std::string source =
      read_file(std::filesystem::path(E2E_SOURCE_DIR).parent_path() / "samples" / "rows_suite.cpp");
  const std::size_t at = source.find(text);
  EXPECT_NE(at, std::string::npos) << text;
  std::size_t line = 1;
  for (std::size_t i = 0; i < at && i < source.size(); ++i) {
    if (source[i] == '\n') ++line;
  }
  return line;
}

// The column after "rows_suite.cpp:<line>:", which compilers count apart.
std::string mask_columns(std::string text) {
  // The key ends with the colon before the line number, so the next colon found is the one before
  // the column: "rows_suite.cpp:42:7:" becomes "rows_suite.cpp:42:<column>:".
  const std::string key = suite_source() + ":";
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
    const std::size_t column = text.find(':', at + key.size());
    const std::size_t end = text.find_first_not_of("0123456789", column + 1);
    // Checked before the replacement, which needs both ends: a text that stops within the position
    // keeps it as it stands.
    if (column == std::string::npos || end == std::string::npos) break;
    text.replace(column + 1, end - column - 1, "<column>");
  }
  return text;
}

TEST(DataRows, RunWithTheirDataAndFailAtTheirRowsLine) {
  const ProgramResult result = run_suite(Suite::Rows, {"--test-threads", "1"});
  EXPECT_EQ(result.exit_code, 101);
  EXPECT_EQ(result.err, "");
  // The line stays exact while the column is masked. line_of takes the first match, so this text
  // must not stand earlier in the suite's source.
  const std::string row = suite_source() + ":" +
                          std::to_string(line_of("table.push_back(runner::test(sum.name")) +
                          ":<column>";
  expect_same_text(
      "\nrunning 4 tests\n"
      "test function::returns_nothing ... ok\n"
      "test object::counts_down ... ok\n"
      "test sums::one_and_one ... ok\n"
      "test sums::two_and_two ... FAILED\n"
      "\nfailures:\n\n---- sums::two_and_two stdout ----\n\n"
      "thread 'sums::two_and_two' (<id>) panicked at " +
          row +
          ":\n"
          "2 + 2 is not 5\n"
          "note: run with `BACKTRACE_MODE=1` environment variable to display a backtrace\n\n"
          "\nfailures:\n    sums::two_and_two\n"
          "\ntest result: FAILED. 3 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; "
          "finished in <time>s\n\n",
      mask_columns(mask_times(mask_thread_ids(result.out))));
}

TEST(DuplicateNames, AreRefusedBeforeAnythingIsListedOrRun) {
  const Environment duplicates = {{"ROWS_SUITE_DUPLICATES", "1"}, {"TEST_BOOTSTRAP", "1"}};
  const std::vector<std::vector<std::string>> commands = {
      {"--list"},
      {"-Zunstable-options", "--format", "json", "--list"},
      {},
      {"-q", "--exact", "gamma"},
      {"-Zunstable-options", "--format", "junit"},
  };
  for (const std::vector<std::string>& arguments : commands) {
    SCOPED_TRACE(arguments.empty() ? "a run" : arguments.front());
    const ProgramResult result = run_suite(Suite::Rows, arguments, duplicates);
    EXPECT_EQ(result.exit_code, 101);
    // Empty even for json and junit, so no opening of a document precedes the refusal.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "error: two tests are named alpha\nerror: two tests are named beta\n");
  }
}

}  // namespace
}  // namespace e2e
