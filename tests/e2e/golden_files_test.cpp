// The runner's golden files through a suite built on it: a table of runs,
// each with the golden files it starts from, what the tests make, the
// variables, the report and the golden files it leaves.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runner/io_error.hpp"
#include "runner/platform/files.hpp"
#include "test_aids/file_states.hpp"
#include "test_aids/scratch_directory.hpp"
#include "tests/e2e/masking.hpp"
#include "tests/e2e/suites.hpp"
#include "tests/platform/paths.hpp"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using golden::platform::utf8_text;

// The suite's source as failure reports show it: with the system's
// separator.
const std::string kSource = fs::path("tests/samples/golden_suite.cpp").make_preferred().string();

// What the suite's two tests make, and what a plain run finds beside its
// source.
const std::string kBytes = "one\r\ntwo \n\xff";
const std::string kText = "first\nsecond\n";

struct Failure {
  std::string name;
  std::string printed;
  std::string message;
};

// A pretty report of the two tests, the failures among them as the runner
// writes them (what a test printed before its failure), with times, thread
// ids and source positions masked.
std::string report(const std::vector<Failure>& failures) {
  const auto failed = [&failures](const std::string& name) {
    for (const Failure& f : failures) {
      if (f.name == name) return true;
    }
    return false;
  };
  std::string text = "\nrunning 2 tests\n";
  for (const std::string name : {"bytes", "text"}) {
    text += "test " + name + (failed(name) ? " ... FAILED\n" : " ... ok\n");
  }
  if (failures.empty()) {
    return text +
           "\ntest result: ok. 2 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; "
           "finished in <time>s\n\n";
  }
  text += "\nfailures:\n";
  for (std::size_t i = 0; i < failures.size(); ++i) {
    const Failure& f = failures[i];
    text += "\n---- " + f.name + " stdout ----\n" + f.printed + "\nthread '" + f.name +
            "' (<id>) panicked at " + kSource + ":<line>:<column>:\n" + f.message + "\n";
    if (i == 0) {
      text += "note: run with `BACKTRACE_MODE=1` environment variable to display a backtrace\n";
    }
  }
  text += "\n\nfailures:\n";
  for (const Failure& f : failures) text += "    " + f.name + "\n";
  return text + "\ntest result: FAILED. " + std::to_string(2 - failures.size()) + " passed; " +
         std::to_string(failures.size()) +
         " failed; 0 ignored; 0 measured; 0 filtered out; finished in <time>s\n\n";
}

// The report of a run with --show-output where both tests pass, each
// having printed what it was given.
std::string passing_report_showing(const std::string& bytes_printed,
                                   const std::string& text_printed) {
  std::string text = "\nrunning 2 tests\ntest bytes ... ok\ntest text ... ok\n\nsuccesses:\n";
  if (!bytes_printed.empty()) text += "\n---- bytes stdout ----\n" + bytes_printed;
  if (!text_printed.empty()) text += "\n---- text stdout ----\n" + text_printed;
  return text +
         "\n\nsuccesses:\n    bytes\n    text\n"
         "\ntest result: ok. 2 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; "
         "finished in <time>s\n\n";
}

struct GoldenCase {
  std::string what;
  // Golden files (relative to the directory) given these bytes before the run.
  std::map<std::string, std::string> golden;
  // What both tests make instead of their own output.
  std::optional<std::string> made;
  Environment variables;
  std::vector<std::string> arguments;
  int status;
  // The report on standard output and what follows it on standard error;
  // "<dir>" stands for the golden directory in forward slashes.
  std::string out;
  std::string err;
  // The golden files the run writes and their bytes: every other one keeps
  // its bytes and its modification time, and nothing else appears.
  std::map<std::string, std::string> written;
  bool plain_run_passes_after = false;
};

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// What reading a file where nothing stands gives, as this system says it.
std::string no_such_file_text(const fs::path& missing) {
  std::string bytes;
  return runner::os_error_text(runner::platform::read_file(utf8_text(missing), bytes));
}

using Files = test_aids::FileStates;

// Each regular file under the directory, by its path relative to it in
// forward slashes: its bytes and modification time.
Files files_under(const fs::path& directory) {
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    if (!entry.is_regular_file()) continue;
    std::string name = entry.path().lexically_relative(directory).generic_string();
    files[name] = {read_file(entry.path()), entry.last_write_time()};
  }
  return files;
}

TEST(GoldenFiles, CompareBlessAndDiffThroughASuiteBuiltOnTheRunner) {
  const std::string bless_refused =
      "RUNNER_BLESS is set, and so is CI: golden files are never re-recorded in a CI run";
  const std::vector<GoldenCase> cases = {
      {"bless writes exactly the bytes made, names each file, and a plain run then passes",
       {},
       std::nullopt,
       {{"RUNNER_BLESS", "1"}},
       {"--show-output"},
       0,
       passing_report_showing("bless: wrote <dir>/golden/bytes.out\n",
                              "bless: wrote <dir>/golden/text.txt\n"),
       "bless: 2 golden files changed, to review with `git diff`:\n"
       "    <dir>/golden/bytes.out\n"
       "    <dir>/golden/text.txt\n",
       {{"golden/bytes.out", kBytes}, {"golden/text.txt", kText}},
       true},
      {"bless leaves files that hold what is made as they are, the text one up to line ends",
       {{"golden/bytes.out", kBytes}, {"golden/text.txt", "first\r\nsecond\r\n"}},
       std::nullopt,
       {{"RUNNER_BLESS", "1"}},
       {},
       0,
       report({}),
       "bless: no golden file changed\n",
       {},
       true},
      {"bless rewrites a bytes file that differs only in line ends",
       {{"golden/bytes.out", "one\ntwo \n\xff"}, {"golden/text.txt", kText}},
       std::nullopt,
       {{"RUNNER_BLESS", "1"}},
       {},
       0,
       report({}),
       "bless: 1 golden file changed, to review with `git diff`:\n"
       "    <dir>/golden/bytes.out\n",
       {{"golden/bytes.out", kBytes}},
       true},
      {"bless refuses where CI is set",
       {},
       std::nullopt,
       {{"RUNNER_BLESS", "1"}, {"CI", ""}},
       {},
       101,
       report({{"bytes", "", bless_refused}, {"text", "", bless_refused}}),
       "",
       {}},
      {"a plain run: a text golden file with Windows line ends matches, a bytes one does not",
       {{"golden/bytes.out", "one\r\ntwo \r\n\xff"}, {"golden/text.txt", "first\r\nsecond\r\n"}},
       std::nullopt,
       {},
       {},
       101,
       report({{"bytes", "",
                "golden file <dir>/golden/bytes.out differs from the actual bytes\n"
                "to see the difference: RUNNER_DIFF=1; to record the actual bytes: "
                "RUNNER_BLESS=1"}}),
       "",
       {}},
      {"the diff on demand: the lines quoted, the text form's without their line ends' "
       "difference",
       {{"golden/bytes.out", "one\r\ntwo\n\xff"}, {"golden/text.txt", "first\r\nsecond\r\n"}},
       "first\nthird\n",
       {{"RUNNER_DIFF", "1"}},
       {},
       101,
       report({{"bytes",
                "--- expected: <dir>/golden/bytes.out\n"
                "+++ actual\n"
                "@@ -1,3 +1,2 @@\n"
                "-\"one\\r\\n\"\n"
                "-\"two\\n\"\n"
                "-\"\\xff\"\n"
                "\\ No newline at end of file\n"
                "+\"first\\n\"\n"
                "+\"third\\n\"\n",
                "golden file <dir>/golden/bytes.out differs from the actual bytes\n"
                "to record the actual bytes: RUNNER_BLESS=1"},
               {"text",
                "--- expected: <dir>/golden/text.txt\n"
                "+++ actual\n"
                "@@ -1,2 +1,2 @@\n"
                " \"first\\n\"\n"
                "-\"second\\n\"\n"
                "+\"third\\n\"\n",
                "golden file <dir>/golden/text.txt differs from the actual text\n"
                "to record the actual text: RUNNER_BLESS=1"}}),
       "",
       {}},
      {"a missing golden file says how to record it",
       {{"golden/text.txt", kText}},
       std::nullopt,
       {{"RUNNER_DIFF", "1"}},
       {},
       101,
       report({{"bytes", "",
                "Failed to read <native>: <no such file>\nto record it: RUNNER_BLESS=1"}}),
       "",
       {}},
  };
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.what);
    const test_aids::ScratchDirectory scratch;
    const fs::path& directory = scratch.path();
    for (const auto& [name, bytes] : c.golden) {
      fs::create_directories((directory / name).parent_path());
      std::ofstream(directory / name, std::ios::binary) << bytes;
    }
    // An hour old, so that a file written anew shows in its time.
    const auto an_hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
      if (entry.is_regular_file()) fs::last_write_time(entry.path(), an_hour_ago);
    }
    const Files before = files_under(directory);

    Environment variables = c.variables;
    variables.emplace_back("GOLDEN_SUITE_DIR", utf8_text(directory));
    if (c.made) variables.emplace_back("GOLDEN_SUITE_ACTUAL", *c.made);
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--test-threads", "1"});
    const ProgramResult result = run_suite(Suite::GoldenFiles, arguments, variables);

    const auto expanded = [&](const std::string& text) {
      const std::string missing = utf8_text(directory / "golden/bytes.out");
      return replaced(replaced(replaced(text, "<native>", missing), "<no such file>",
                               no_such_file_text(directory / "golden/bytes.out")),
                      "<dir>", replaced(utf8_text(directory), "\\", "/"));
    };
    EXPECT_EQ(result.exit_code, c.status);
    expect_same_text(expanded(c.out), mask_varying(result.out));
    expect_same_text(expanded(c.err), result.err);

    test_aids::expect_only_written(before, c.written, files_under(directory));

    if (c.plain_run_passes_after) {
      const ProgramResult plain = run_suite(Suite::GoldenFiles, {"--test-threads", "1"},
                                            {{"GOLDEN_SUITE_DIR", utf8_text(directory)}});
      EXPECT_EQ(plain.exit_code, 0) << plain.out;
    }
  }
}

}  // namespace
}  // namespace e2e
