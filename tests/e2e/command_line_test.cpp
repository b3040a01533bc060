// The runner's command line seen from outside: the help, option errors, the
// --logfile warning and a fatal environment value, through the built suite.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "runner/platform/testing.hpp"
#include "runner/text.hpp"
#include "runner/text_diff.hpp"
#include "test_aids/scratch_directory.hpp"
#include "tests/e2e/run_program.hpp"

namespace e2e {
namespace {

using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Variables that change what the runner does; every run starts without them.
const std::vector<std::string> kRunnerVariables = {
    "TEST_NOCAPTURE",    "TEST_BOOTSTRAP", "TEST_SHUFFLE",
    "TEST_SHUFFLE_SEED", "TEST_TIME_UNIT", "TEST_TIME_INTEGRATION",
    "TEST_TIME_DOCTEST", "TEST_THREADS",   "BACKTRACE_MODE",
};

ProgramResult run_suite(std::vector<std::string> arguments, const Environment& set = {}) {
  Environment environment;
  for (const std::string& name : kRunnerVariables) environment.emplace_back(name, std::nullopt);
  environment.insert(environment.end(), set.begin(), set.end());
  return run_program({GOLDEN_VESK_PATH, std::move(arguments), "golden_vesk", environment});
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) ADD_FAILURE() << "cannot read " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void expect_same_text(std::string_view expected, std::string_view actual) {
  const std::string difference =
      runner::text_diff::unified_diff(expected, actual, "expected", "actual");
  EXPECT_TRUE(difference.empty()) << "the output differs:\n" << difference;
}

TEST(CommandLine, HelpIsTheReviewedTextOnStandardOutput) {
  const std::string reviewed = read_file(std::filesystem::path(E2E_SOURCE_DIR) / "help.txt");
  for (const char* option : {"-h", "--help"}) {
    SCOPED_TRACE(option);
    const ProgramResult result = run_suite({option});
    EXPECT_EQ(result.exit_code, 0);
    expect_same_text(reviewed, result.out);
    EXPECT_EQ(result.err, "");
  }
}

struct OptionErrorCase {
  std::vector<std::string> arguments;
  std::string err;
};

const std::vector<OptionErrorCase> kOptionErrors = {
    {{"--bogus"}, "error: Unrecognized option: 'bogus'\n"},
    {{"--test-threads", "0"}, "error: argument for --test-threads must not be 0\n"},
    {{"--list", "--list"}, "error: Option 'list' given more than once\n"},
    {{"--skip"}, "error: Argument to option 'skip' missing\n"},
    {{"--format=json"},
     "error: The \"json\" format is only accepted with -Z unstable-options on a build that "
     "permits experimental options\n"},
    {{"-Zunstable-options"},
     "error: the option `Z` is only accepted by a build that permits experimental options\n"},
    // The warning comes only after success.
    {{"--logfile", "never-created.log", "--color", "bad"},
     "error: argument for --color must be auto, always, or never (was bad)\n"},
    // Bytes that are no UTF-8 come back as they were given.
    {{"--\xff\xfe"}, "error: Unrecognized option: '\xff\xfe'\n"},
    {{"-q\xc3"}, "error: Unrecognized option: '\xc3'\n"},
};

TEST(CommandLine, OptionErrorGoesToStandardErrorWithStatus101) {
  const char* text_only = runner::platform::testing::why_command_lines_hold_only_text();
  for (const OptionErrorCase& c : kOptionErrors) {
    SCOPED_TRACE(c.arguments.front());
    if (text_only != nullptr && !runner::is_valid_utf8(c.arguments.front())) {
      std::cout << "skipped: " << text_only << "\n";
      continue;
    }
    const ProgramResult result = run_suite(c.arguments);
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
}

TEST(CommandLine, LogfileWarnsWithoutLineBreak) {
  const test_aids::ScratchDirectory directory;
  const ProgramResult result =
      run_suite({"--logfile", (directory.path() / "run.log").string(), "--list"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "warning: `--logfile` is deprecated");
}

TEST(CommandLine, InvalidSeedVariableStopsWithTheReportOfThreadMain) {
  const ProgramResult result = run_suite({"-Zunstable-options", "--list"},
                                         {{"TEST_BOOTSTRAP", "1"}, {"TEST_SHUFFLE_SEED", "abc"}});
  EXPECT_EQ(result.exit_code, 101);
  EXPECT_EQ(result.out, "");
  // The thread id and the source position vary; what follows the message
  // belongs to the report's own rules.
  const std::string masked = std::regex_replace(
      result.err, std::regex(R"(\((\d+)\) panicked at ([^:\n]*):\d+:\d+:)"),
      "(<id>) panicked at $2:<line>:<col>:", std::regex_constants::format_first_only);
  const std::string expected =
      "\nthread 'main' (<id>) panicked at " +
      std::filesystem::path("runner/settings.cpp").make_preferred().string() +
      ":<line>:<col>:\n"
      "TEST_SHUFFLE_SEED is `abc`, should be a number.\n";
  expect_same_text(expected, masked.substr(0, expected.size()));
}

// Bytes that are not UTF-8 on POSIX systems, an unpaired surrogate on
// Windows (see ProgramCall): either way a value that is no text, which
// counts as no value at all.
TEST(CommandLine, ATestBootstrapThatIsNotTextIsRefusedAsAnAbsentOne) {
  const ProgramResult absent = run_suite({"-Zunstable-options", "--list"});
  const ProgramResult not_text =
      run_suite({"-Zunstable-options", "--list"}, {{"TEST_BOOTSTRAP", "\xff"}});
  EXPECT_EQ(absent.exit_code, 101);
  EXPECT_EQ(absent.out, "");
  EXPECT_EQ(absent.err,
            "error: the option `Z` is only accepted by a build that permits experimental "
            "options\n");
  EXPECT_EQ(not_text.exit_code, absent.exit_code);
  EXPECT_EQ(not_text.out, absent.out);
  EXPECT_EQ(not_text.err, absent.err);
}

// An empty value is text, and presence alone counts. (Windows reads it
// with the length 0 that an unset variable has too.)
TEST(CommandLine, AnEmptyTestBootstrapUnlocks) {
  const ProgramResult result =
      run_suite({"-Zunstable-options", "--list", "--format", "terse"}, {{"TEST_BOOTSTRAP", ""}});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(result.out.starts_with("golden_cleanup_session_empty: test\n")) << result.out;
}

}  // namespace
}  // namespace e2e
