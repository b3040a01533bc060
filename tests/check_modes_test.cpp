// Bless and diff modes through the suite built for the sandbox: a table of
// runs, each with the fake tool's behaviour, the golden files it starts
// from, the variables, the report and the golden files it leaves.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runner/text_diff.hpp"
#include "test_aids/file_states.hpp"
#include "tests/fake_tool/behaviour.hpp"
#include "tests/scenario_sandbox.hpp"
#include "tests/test_support.hpp"
#include "tests/vesk_fixture.hpp"

namespace golden::sandbox {
namespace {

namespace fs = std::filesystem;
using fake_tool::Behaviour;
using fake_tool::Steps;
using test_aids::ScopedVariable;
using test_support::display_form;
using test_support::read_file;
using test_support::text_of;
using test_support::write_file;

// Where the scenarios stand, as failure reports name it.
const std::string kSource = test_support::with_system_separators("tests/golden_vesk.cpp");

// What writing a golden file where a directory stands gives: EISDIR on
// POSIX systems, access denied on Windows, which refuses to open a
// directory for writing.
const test_support::OsError kWriteOntoADirectory = {21, "IsADirectory", "Is a directory", 5,
                                                    "PermissionDenied"};

// The report of a run of one test that failed, as the runner writes it:
// what the test printed comes before its failure.
std::string one_failure(const std::string& name, const std::string& printed,
                        const std::string& message) {
  // `printed` brings its own line ending when it is not empty; the line break after it then makes
  // the blank line before the panic. The suite has nine tests, so one run leaves 8 filtered out; a
  // test added to it changes this count and those in the table. <tid>, <pos> and <time> take the
  // place of the parts that differ between runs.
  return "\nrunning 1 test\ntest " + name + " ... FAILED\n\nfailures:\n\n---- " + name +
         " stdout ----\n" + printed + "\nthread '" + name + "' (<tid>) panicked at " + kSource +
         ":<pos>:\n" + message +
         "\nnote: run with `BACKTRACE_MODE=1` environment variable to display a backtrace\n\n\n"
         "failures:\n    " +
         name +
         "\n\ntest result: FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; 8 filtered out; "
         "finished in <time>s\n\n";
}

// Left is what the tool gave and right what the golden file holds, while the diff below puts the
// golden file's 6 first, as the removed line, and the tool's 42 after it.
const std::string kExitCodeMismatch =
    "assertion `left == right` failed: exit code mismatch for setup\n  left: 42\n right: 6";
const std::string kExitCodeDiff =
    "--- expected: tests/golden/vesk/setup.exitcode\n"
    "+++ actual: exit code\n"
    "@@ -1 +1 @@\n"
    "-6\n"
    "+42\n";
const Behaviour kSetupExits42 = Behaviour().on("setup testid", Steps().exit(42));
// Besides the exit code it leaves the ready file and the READY line, so that golden_setup passes
// in a bless run that records 60.
const Behaviour kSetupExits60 = Behaviour().on(
    "setup testid",
    Steps().touch("KIV_HOME", "veskery/testid/ready").err("READY:testid\n").exit(60));
const std::string kBlessRefused =
    "GOLDEN_VESK_BLESS is set, and so is CI: golden files are never re-recorded in a CI run";

// The numbers 1 to 1,001 a line each, as `seq 1001` writes them: more lines
// than the diff compares.
std::string lines_to_1001() {
  std::string text;
  for (int i = 1; i <= 1001; ++i) text += std::to_string(i) + "\n";
  return text;
}

std::string decimal_list(std::string_view bytes) {
  std::string list = "[";
  for (const char c : bytes) {
    if (list.size() > 1) list += ", ";
    // Through unsigned char, as plain char may be signed: the byte 0xE2 must read 226, not -30.
    list += std::to_string(static_cast<unsigned char>(c));
  }
  return list + "]";
}

std::string diff_cut_at_1000_lines() {
  // The golden file is empty in this case, hence the range -0,0 and the 0 bytes left out of the
  // expected text. The tool's 1,000 lines that are kept fill the added range, and the one line
  // past them, "1001\n", makes the 5 bytes left out.
  std::string diff =
      "--- expected: tests/golden/vesk/list_empty.stdout\n"
      "+++ actual: standard output\n"
      "@@ -0,0 +1,1000 @@\n";
  for (int i = 1; i <= 1000; ++i) diff += "+\"" + std::to_string(i) + "\\n\"\n";
  return diff +
         "\\ Diff cut short: the last 0 bytes of the expected text and the last 5 bytes of the "
         "actual text are left out\n";
}

// One run of the built suite, set up from the earlier fields and judged by status, output and
// written. Cases do not build on each other, since the sandbox is reset before each.
struct ModeCase {
  std::string what;
  Behaviour tool;  // what the fake tool does before it behaves
  // Golden files (name in the golden directory) given these bytes, or
  // removed, before the run.
  std::vector<std::pair<std::string, std::optional<std::string>>> golden;
  std::vector<std::pair<std::string, std::string>> variables;
  std::vector<std::string> arguments;
  int status;
  // The whole report, compared exactly; in a bless run it includes the closing list of written
  // files, which goes to standard error.
  std::string output;
  // The golden files the run writes and their bytes: every other one keeps
  // its bytes and its modification time, and nothing else appears.
  std::map<std::string, std::string> written;
  // True where the golden files left by the run must satisfy a second run of the same tests with
  // neither mode on.
  bool plain_run_passes_after = false;
};

// These rows are built at start-up from the constants above and from golden_dir(), so the
// constants must stay defined before them. In the standard-output mismatches left is the tool's
// output and right the golden file's, both as decimal bytes: "a\r\n" is 97, 13, 10. An empty
// Behaviour leaves the tool at its defaults, which the rows take as no output for list and exit
// code 6 for setup. CI set to an empty value still refuses, as its presence is what counts,
// whereas "0" switches the diff off.
const std::vector<ModeCase> kModeCases = {
    {"exit code differs",
     kSetupExits42,
     {},
     {{"GOLDEN_VESK_DIFF", "1"}},
     {"golden_setup"},
     101,
     one_failure("golden_setup", kExitCodeDiff, kExitCodeMismatch),
     {}},
    {"output differs only in line endings",
     Behaviour().on("list", Steps().out("a\nb\n").err("No vesks.\n").exit(0)),
     {{"list_empty.stdout", "a\r\nb\r\n"}},
     {{"GOLDEN_VESK_DIFF", "1"}},
     {"golden_list_empty"},
     101,
     one_failure("golden_list_empty",
                 "--- expected: tests/golden/vesk/list_empty.stdout\n"
                 "+++ actual: standard output\n"
                 "@@ -1,2 +1,2 @@\n"
                 "-\"a\\r\\n\"\n"
                 "-\"b\\r\\n\"\n"
                 "+\"a\\n\"\n"
                 "+\"b\\n\"\n",
                 "assertion `left == right` failed\n"
                 "  left: [97, 10, 98, 10]\n"
                 " right: [97, 13, 10, 98, 13, 10]"),
     {}},
    {"output missing",
     {},
     {{"list_empty.stdout", "vesk-1\tup \n"}},
     {{"GOLDEN_VESK_DIFF", "1"}},
     {"golden_list_empty"},
     101,
     one_failure("golden_list_empty",
                 "--- expected: tests/golden/vesk/list_empty.stdout\n"
                 "+++ actual: standard output\n"
                 "@@ -1 +0,0 @@\n"
                 "-\"vesk-1\\tup \\n\"\n",
                 "assertion `left == right` failed\n"
                 "  left: []\n"
                 " right: [118, 101, 115, 107, 45, 49, 9, 117, 112, 32, 10]"),
     {}},
    {"output differs only by invisible characters",
     Behaviour().on("list", Steps().out("abc\342\200\256xyz\302\205\n").exit(0)),
     {{"list_empty.stdout", "abcxyz\n"}},
     {{"GOLDEN_VESK_DIFF", "1"}},
     {"golden_list_empty"},
     101,
     one_failure("golden_list_empty",
                 "--- expected: tests/golden/vesk/list_empty.stdout\n"
                 "+++ actual: standard output\n"
                 "@@ -1 +1 @@\n"
                 "-\"abcxyz\\n\"\n"
                 "+\"abc\\u{202e}xyz\\u{85}\\n\"\n",
                 "assertion `left == right` failed\n"
                 "  left: [97, 98, 99, 226, 128, 174, 120, 121, 122, 194, 133, 10]\n"
                 " right: [97, 98, 99, 120, 121, 122, 10]"),
     {}},
    {"a diff cut short says what it left out",
     Behaviour().on("list", Steps().out(lines_to_1001()).exit(0)),
     {{"list_empty.stdout", ""}},
     {{"GOLDEN_VESK_DIFF", "1"}},
     {"golden_list_empty"},
     101,
     one_failure("golden_list_empty", diff_cut_at_1000_lines(),
                 "assertion `left == right` failed\n  left: " + decimal_list(lines_to_1001()) +
                     "\n right: []"),
     {}},
    {"golden file missing",
     Behaviour().on("list", Steps().out("a\n").exit(0)),
     {{"list_empty.stdout", std::nullopt}},
     {{"GOLDEN_VESK_DIFF", "1"}},
     {"golden_list_empty"},
     101,
     one_failure("golden_list_empty", "",
                 "Failed to read " + text_of(golden_dir() / "list_empty.stdout") + ": " +
                     display_form(test_support::kNoSuchFile)),
     {}},
    {"diff off: the exit-code check's bytes as specified",
     kSetupExits42,
     {},
     {},
     {"golden_setup"},
     101,
     one_failure("golden_setup", "", kExitCodeMismatch),
     {}},
    {"diff off (\"0\"): the standard-output check's bytes as specified",
     Behaviour().on("list", Steps().out("a\n").exit(0)),
     {},
     {{"GOLDEN_VESK_DIFF", "0"}},
     {"golden_list_empty"},
     101,
     one_failure("golden_list_empty", "",
                 "assertion `left == right` failed\n  left: [97, 10]\n right: []"),
     {}},
    {"bless writes exactly the actual bytes and names each file",
     Behaviour()
         .on("list", Steps().out("a\r\nb \n\377").err("No vesks.\n").exit(0))
         .then(kSetupExits60),
     {},
     {{"GOLDEN_VESK_BLESS", "1"}},
     {"--show-output", "golden_list_empty", "golden_setup", "golden_stop_all"},
     0,
     "\nrunning 3 tests\n"
     "test golden_list_empty ... ok\n"
     "test golden_setup ... ok\n"
     "test golden_stop_all ... ok\n"
     "\nsuccesses:\n"
     "\n---- golden_list_empty stdout ----\n"
     "bless: wrote tests/golden/vesk/list_empty.stdout\n"
     "\n---- golden_setup stdout ----\n"
     "bless: wrote tests/golden/vesk/setup.exitcode\n"
     "\n\nsuccesses:\n"
     "    golden_list_empty\n"
     "    golden_setup\n"
     "    golden_stop_all\n"
     "\ntest result: ok. 3 passed; 0 failed; 0 ignored; 0 measured; 6 filtered out; "
     "finished in <time>s\n\n"
     "bless: 2 golden files changed, to review with `git diff tests/golden`:\n"
     "    tests/golden/vesk/list_empty.stdout\n"
     "    tests/golden/vesk/setup.exitcode\n",
     {{"list_empty.stdout", "a\r\nb \n\xFF"}, {"setup.exitcode", "60\n"}},
     true},
    {"bless still fails a tool that misbehaves, and lists what it wrote",
     Behaviour().on("foobar", Steps().err("foobar\n").exit(12)),
     {},
     {{"GOLDEN_VESK_BLESS", "1"}},
     {"golden_unknown_cmd"},
     101,
     one_failure("golden_unknown_cmd", "bless: wrote tests/golden/vesk/unknown_cmd.exitcode\n",
                 "unknown_cmd stderr should contain 'Usage:', got: foobar\n") +
         "bless: 1 golden file changed, to review with `git diff tests/golden`:\n"
         "    tests/golden/vesk/unknown_cmd.exitcode\n",
     {{"unknown_cmd.exitcode", "12\n"}}},
    {"bless leaves files that already hold the results as they are",
     {},
     {{"setup.exitcode", " +6 \r\n"}, {"list_empty.stdout", ""}},
     {{"GOLDEN_VESK_BLESS", "1"}},
     {"golden_list_empty", "golden_setup"},
     0,
     "\nrunning 2 tests\n"
     "test golden_list_empty ... ok\n"
     "test golden_setup ... ok\n"
     "\ntest result: ok. 2 passed; 0 failed; 0 ignored; 0 measured; 7 filtered out; "
     "finished in <time>s\n\n"
     "bless: no golden file changed\n",
     {},
     true},
    {"bless that cannot write fails and leaves no temporary file",
     Behaviour().on("list", Steps().out("a\n").err("No vesks.\n").exit(0)),
     {{"list_empty.stdout", std::nullopt}},  // made a directory below
     {{"GOLDEN_VESK_BLESS", "1"}},
     {"golden_list_empty"},
     101,
     one_failure("golden_list_empty", "",
                 "Failed to write " + text_of(golden_dir() / "list_empty.stdout") + ": " +
                     display_form(kWriteOntoADirectory)) +
         "bless: no golden file changed\n",
     {}},
    {"bless refuses where CI is set",
     kSetupExits60,
     {},
     {{"GOLDEN_VESK_BLESS", "1"}, {"CI", ""}},
     {"golden_list_empty", "golden_setup"},
     101,
     "\nrunning 2 tests\n"
     "test golden_list_empty ... FAILED\n"
     "test golden_setup ... FAILED\n"
     "\nfailures:\n"
     "\n---- golden_list_empty stdout ----\n"
     "\nthread 'golden_list_empty' (<tid>) panicked at " +
         kSource + ":<pos>:\n" + kBlessRefused +
         "\nnote: run with `BACKTRACE_MODE=1` environment variable to display a backtrace\n"
         "\n---- golden_setup stdout ----\n"
         "\nthread 'golden_setup' (<tid>) panicked at " +
         kSource + ":<pos>:\n" + kBlessRefused +
         "\n\n\nfailures:\n"
         "    golden_list_empty\n"
         "    golden_setup\n"
         "\ntest result: FAILED. 0 passed; 2 failed; 0 ignored; 0 measured; 7 filtered out; "
         "finished in <time>s\n\n",
     {}},
};

// Each case runs in a fixed order: reset the sandbox, install the tool, lay the golden files, age
// them, note their state, run, then compare report and files. The steps depend on each other: a
// reset later on would undo the set-up, and a state noted after the run would hide what it wrote.
TEST_F(ScenarioTest, BlessAndDiffModesThroughTheBuiltSuite) {
  // The runner's own variables would change the report.
  std::deque<ScopedVariable> runner_variables;
  for (const char* name : {"TEST_NOCAPTURE", "TEST_THREADS", "TEST_SHUFFLE", "TEST_SHUFFLE_SEED",
                           "TEST_BOOTSTRAP", "BACKTRACE_MODE"}) {
    // A guard can be neither copied nor moved; a deque builds it in place and does not shift it
    // when it grows, as a vector would. The guards last to the end of the test, so the variables
    // are unset for every case.
    runner_variables.emplace_back(name, std::nullopt);
  }
  for (const ModeCase& c : kModeCases) {
    SCOPED_TRACE(c.what);
    reset_sandbox();
    install_tool(c.tool);
    for (const auto& [name, bytes] : c.golden) {
      // Removing first does no harm when no file is there; with nullopt the removal is the whole
      // step, and the golden file is missing for the run.
      fs::remove(golden_dir() / name);
      if (bytes) write_file(golden_dir() / name, *bytes);
    }
    // Chosen by the start of the case's name, so the two must change together. Without the
    // directory the golden file would only be missing, and bless would create it and pass. The
    // file itself was removed above, or the directory could not be made in its place.
    if (c.what.starts_with("bless that cannot write")) {
      fs::create_directory(golden_dir() / "list_empty.stdout");
    }
    // An hour old, so that a file written anew shows in its time. A
    // directory's time only where the system lets it be set: Windows' C
    // library opens it as a file.
    const auto an_hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& entry : fs::directory_iterator(golden_dir())) {
      if (entry.is_regular_file()) {
        fs::last_write_time(entry.path(), an_hour_ago);
      } else {
        std::error_code not_settable;
        fs::last_write_time(entry.path(), an_hour_ago, not_settable);
      }
    }
    // Read after the ageing, so that the times in it are an hour old; read earlier, every
    // untouched file would seem changed. A file rewritten with the same bytes is still told apart
    // by its new time.
    const FileStates before = golden_file_states();

    const SuiteRun run = run_sandbox_suite(c.arguments, c.variables);
    EXPECT_EQ(run.status, c.status);
    // EXPECT rather than ASSERT, so a wrong report does not keep the files from being checked or
    // the later cases from running. The diff in the message shows where two long reports part.
    EXPECT_EQ(run.output, c.output)
        << runner::text_diff::unified_diff(c.output, run.output, "expected", "actual");

    // An empty `written` means that nothing may have changed, so a temporary file left behind by
    // the failing write is caught here as well.
    test_aids::expect_only_written(before, c.written, golden_file_states());

    if (c.plain_run_passes_after) {
      // Nothing is reset in between: the same tool meets the golden files just recorded. After the
      // first case that blesses, the tool still exits 60 and setup.exitcode holds "60\n", so the
      // comparison passes.
      const SuiteRun plain = run_sandbox_suite(c.arguments, {});
      EXPECT_EQ(plain.status, 0) << plain.output;
    }
  }
}

}  // namespace
}  // namespace golden::sandbox
