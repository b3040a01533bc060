// The golden suite's console reports seen from outside: passing runs and
// listings against the stand-in, its selection and order, and failing
// scenarios against small fake tools named by VESK_BINARY.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/masking.hpp"
#include "tests/e2e/suites.hpp"
#include "tests/golden_names.hpp"

namespace e2e {
namespace {

using golden::kScenarioNames;

// Each line followed by a line feed.
std::string text_of(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::string pretty_lines(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += "test " + name + " ... ok\n";
  return text;
}

std::string run_start(std::size_t count, const std::string& seed_part = "") {
  return "\nrunning " + std::to_string(count) + (count == 1 ? " test" : " tests") + seed_part +
         "\n";
}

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

void expect_run(const RunCase& c, int exit_code = 0) {
  SCOPED_TRACE(c.what);
  const ProgramResult result = run_suite(Suite::Golden, c.arguments, c.environment);
  EXPECT_EQ(result.exit_code, exit_code);
  EXPECT_EQ(result.err, "");
  expect_same_text(c.out, mask_times(result.out));
}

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
  ASSERT_GE(out.size(), head.size() + tail.size());
  EXPECT_EQ(out.substr(0, head.size()), head);
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  std::vector<std::string> results =
      lines_of(out.substr(head.size(), out.size() - head.size() - tail.size()));
  std::sort(results.begin(), results.end());
  EXPECT_EQ(results, lines_of(pretty_lines(kScenarioNames)));
}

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
       "\"ignore\": false, \"ignore_message\": \"\", \"source_path\": \"tests/golden_vesk.cpp\", "
       "\"start_line\": 65, \"start_col\": 6, \"end_line\": 65, \"end_col\": 18 }\n"
       "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": 1, \"benchmarks\": 0, "
       "\"total\": 1, \"ignored\": 0 }\n"},
  };
  for (const RunCase& c : cases) expect_run(c);
}

// A fake tool under which golden_list_empty passes and golden_setup fails
// its exit-code check with 3. Setup ends only once the list command has
// ended, and a while after, so that list_empty's result comes first, as in
// the lines below.
class FakeTool {
 public:
  FakeTool() {
    const std::string marker = (directory_.path() / "list-ended").string();
    write_script(path(),
                 "#!/bin/sh\n"
                 "case \"$1\" in\n"
                 "  list)\n"
                 "    echo 'No vesks.' >&2\n"
                 "    : > '" +
                     marker +
                     "'\n"
                     "    exit 0 ;;\n"
                     "  setup)\n"
                     "    i=0\n"
                     "    while [ ! -e '" +
                     marker +
                     "' ] && [ $i -lt 600 ]; do\n"
                     "      sleep 0.05; i=$((i + 1))\n"
                     "    done\n"
                     "    sleep 0.3\n"
                     "    exit 3 ;;\n"
                     "esac\n"
                     "exit 3\n");
  }
  std::string path() const { return (directory_.path() / "vesk").string(); }

 private:
  TemporaryDirectory directory_;
};

const std::vector<std::string> kFailuresBlock = {
    "",
    "failures:",
    "",
    "---- golden_setup stdout ----",
    "",
    "thread 'golden_setup' (<id>) panicked at tests/golden_vesk.cpp:<line>:<column>:",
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
  const std::vector<FailingCase> cases = {
      {"pretty", {}, {"test golden_list_empty ... ok", "test golden_setup ... FAILED"}},
      {"terse", {"--format", "terse"}, {". 1/2", "golden_setup --- FAILED"}},
  };
  for (const FailingCase& c : cases) {
    SCOPED_TRACE(c.what);
    const FakeTool tool;
    std::vector<std::string> arguments = {"--test-threads", "2", "golden_list_empty",
                                          "golden_setup"};
    arguments.insert(arguments.end(), c.format.begin(), c.format.end());
    const ProgramResult result =
        run_suite(Suite::Golden, arguments, {{"VESK_BINARY", tool.path()}});
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_EQ(result.err, "");
    std::vector<std::string> lines = {"", "running 2 tests"};
    lines.insert(lines.end(), c.result_lines.begin(), c.result_lines.end());
    lines.insert(lines.end(), kFailuresBlock.begin(), kFailuresBlock.end());
    expect_same_text(text_of(lines), mask_varying(result.out));
  }
}

TEST(GoldenConsole, DiffModeShowsTheDifferenceBeforeEachFailure) {
  const TemporaryDirectory directory;
  const std::string tool = (directory.path() / "vesk").string();
  write_script(tool,
               "#!/bin/sh\n"
               "[ \"$1\" = list ] && { printf 'vesk-1\\r\\n'; exit 0; }\n"
               "exit 3\n");
  const ProgramResult result =
      run_suite(Suite::Golden, {"--test-threads", "1", "golden_list_empty", "golden_setup"},
                {{"VESK_BINARY", tool}, {"GOLDEN_VESK_DIFF", "1"}});
  EXPECT_EQ(result.exit_code, 101);
  EXPECT_EQ(result.err, "");
  expect_same_text(text_of({
                       "",
                       "running 2 tests",
                       "test golden_list_empty ... FAILED",
                       "test golden_setup ... FAILED",
                       "",
                       "failures:",
                       "",
                       "---- golden_list_empty stdout ----",
                       "--- expected: tests/golden/vesk/list_empty.stdout",
                       "+++ actual: standard output",
                       "@@ -0,0 +1 @@",
                       "+\"vesk-1\\r\\n\"",
                       "",
                       "thread 'golden_list_empty' (<id>) panicked at "
                       "tests/golden_vesk.cpp:<line>:<column>:",
                       "assertion `left == right` failed",
                       "  left: [118, 101, 115, 107, 45, 49, 13, 10]",
                       " right: []",
                       "note: run with `BACKTRACE_MODE=1` environment variable to display a "
                       "backtrace",
                       "",
                       "---- golden_setup stdout ----",
                       "--- expected: tests/golden/vesk/setup.exitcode",
                       "+++ actual: exit code",
                       "@@ -1 +1 @@",
                       "-0",
                       "+3",
                       "",
                       "thread 'golden_setup' (<id>) panicked at "
                       "tests/golden_vesk.cpp:<line>:<column>:",
                       "assertion `left == right` failed: exit code mismatch for setup",
                       "  left: 3",
                       " right: 0",
                       "",
                       "",
                       "failures:",
                       "    golden_list_empty",
                       "    golden_setup",
                       "",
                       "test result: FAILED. 0 passed; 2 failed; 0 ignored; 0 measured; 7 filtered "
                       "out; finished in <time>s",
                       "",
                   }),
                   mask_varying(result.out));
}

TEST(GoldenConsole, ToolsStartWithSigpipeAtItsDefault) {
  // The runner ignores SIGPIPE for itself; an ignored signal would stay
  // ignored across exec, and the tool (or a pipeline's echo) would then meet
  // a closed pipe differently than from a shell.
  const TemporaryDirectory directory;
  const std::string tool = (directory.path() / "vesk").string();
  write_script(tool,
               "#!/bin/sh\n"
               "ignored=$(sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status)\n"
               "[ $((0x$ignored & 0x1000)) -eq 0 ] || exit 13\n"
               "echo 'No vesks.' >&2\n");
  const ProgramResult result =
      run_suite(Suite::Golden, {"--exact", "golden_list_empty"}, {{"VESK_BINARY", tool}});
  EXPECT_EQ(result.exit_code, 0) << result.out;
}

TEST(GoldenConsole, ToolsInheritNoFileOfTheRunner) {
  const TemporaryDirectory directory;
  const std::string tool = (directory.path() / "vesk").string();
  const std::string descriptors = (directory.path() / "descriptors").string();
  write_script(tool,
               "#!/bin/sh\n"
               "ls -l /proc/$$/fd > '" +
                   descriptors +
                   "'\n"
                   "echo 'No vesks.' >&2\n");
  const std::string log = (directory.path() / "run.log").string();
  const ProgramResult result = run_suite(
      Suite::Golden, {"--logfile", log, "--exact", "golden_list_empty"}, {{"VESK_BINARY", tool}});
  EXPECT_EQ(result.exit_code, 0) << result.out;
  const std::string listed = read_file(descriptors);
  // The listing worked: the standard descriptors are there.
  EXPECT_NE(listed.find("pipe:["), std::string::npos) << listed;
  EXPECT_EQ(listed.find("run.log"), std::string::npos) << listed;
}

TEST(GoldenConsole, AClosedStandardOutputStaysAnErrorWhateverTheRunnerOpens) {
  const TemporaryDirectory directory;
  const std::string log = (directory.path() / "run.log").string();
  const std::string warning = "warning: `--logfile` is deprecated";
  const std::string error =
      "error: io error when listing tests: Os { code: 9, kind: Uncategorized, message: \"Bad "
      "file descriptor\" }\n";
  struct ClosedCase {
    std::vector<std::string> arguments;
    std::string err;
    std::optional<std::string> log;
  };
  const std::vector<ClosedCase> cases = {
      {{"--exact", "golden_setup"}, error, std::nullopt},
      // The log file must not take standard output's number: the report
      // would go into it, and the run would pass.
      {{"--logfile", log, "--exact", "golden_setup"}, warning + error, ""},
      {{"--list", "--logfile", log, "--exact", "golden_setup"},
       warning + error,
       "test golden_setup\n"},
  };
  for (const ClosedCase& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    std::filesystem::remove(log);
    const ProgramResult result = run_suite(Suite::Golden, c.arguments, {}, OutputWiring::OutNone);
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_EQ(result.err, c.err);
    if (c.log) {
      EXPECT_EQ(read_file(log), *c.log);
    }
  }
}

// A fake tool for runs cut short: `setup` leaves a sleeping process in its
// process group, writes both process ids to the file "pids" and waits;
// `list` waits for each of the files named (in the tool's directory), then
// passes or fails with the exit code given.
class LingeringTool {
 public:
  LingeringTool(const std::vector<std::string>& list_waits_for, int list_exit_code)
      : tmpdir_(directory_.path() / "tmp") {
    std::filesystem::create_directory(tmpdir_);
    std::string waits;
    for (const std::string& name : list_waits_for) {
      waits += "    i=0\n    while [ ! -e '" + file(name) +
               "' ] && [ $i -lt 3000 ]; do sleep 0.02; i=$((i + 1)); done\n";
    }
    write_script(path(),
                 "#!/bin/sh\n"
                 "case \"$1\" in\n"
                 "  setup)\n"
                 "    sleep 60 &\n"
                 "    echo \"$$ $!\" > '" +
                     pids_file() + ".new'\n    mv '" + pids_file() + ".new' '" + pids_file() +
                     "'\n"
                     "    wait\n"
                     "    exit 0 ;;\n"
                     "  list)\n" +
                     waits + "    echo 'No vesks.' >&2\n    exit " +
                     std::to_string(list_exit_code) + " ;;\nesac\nexit 2\n");
  }
  std::string path() const { return (directory_.path() / "vesk").string(); }
  std::string pids_file() const { return (directory_.path() / "pids").string(); }
  std::string file(const std::string& name) const { return (directory_.path() / name).string(); }
  // The temporary directory the suite is given, empty at first.
  const std::filesystem::path& tmpdir() const { return tmpdir_; }

  // Waits up to a minute for `setup` to be running.
  void wait_until_running() const {
    for (int i = 0; i < 3000 && !std::filesystem::exists(pids_file()); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // Nothing is left: no home in the temporary directory, no process of the
  // tool's.
  void expect_nothing_left() const {
    EXPECT_TRUE(std::filesystem::is_empty(tmpdir_)) << tmpdir_;
    std::istringstream pids(read_file(pids_file()));
    int count = 0;
    // The tool's own process has ended before the suite ends; the one it
    // started was sent SIGKILL with it and may take a moment to go.
    for (int pid = 0; pids >> pid; ++count) {
      for (int i = 0; i < 500 && !is_gone(pid); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      EXPECT_TRUE(is_gone(pid)) << "process " << pid;
    }
    EXPECT_EQ(count, 2);
  }

 private:
  // Gone, or a zombie nobody has reaped yet: it runs no more.
  static bool is_gone(int pid) {
    if (::kill(pid, 0) != 0) return errno == ESRCH;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t end = text.rfind(')');
    return end != std::string::npos && text.compare(end, 4, ") Z ") == 0;
  }

  TemporaryDirectory directory_;
  std::filesystem::path tmpdir_;
};

TEST(GoldenConsole, ASignalEndsTheRunAfterTheToolsAndTheirHomes) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(::strsignal(signal));
    const LingeringTool tool({}, 0);
    const ProgramResult result =
        run_suite(Suite::Golden, {"--test-threads", "1", "--exact", "golden_setup"},
                  {{"VESK_BINARY", tool.path()}, {"TMPDIR", tool.tmpdir().string()}},
                  OutputWiring::Separate, [&tool, signal](int pid) {
                    tool.wait_until_running();
                    ::kill(pid, signal);
                  });
    // Ended by the signal, as a shell shows it (130, 143, 129), with what it
    // had printed and nothing more.
    EXPECT_EQ(result.signal, signal);
    EXPECT_EQ(result.out, run_start(1) + "test golden_setup ... ");
    EXPECT_EQ(result.err, "");
    tool.expect_nothing_left();
  }
}

TEST(GoldenConsole, FailFastLeavesNoToolOrHomeBehind) {
  // The list scenario fails once setup's tool runs; fail-fast then ends the
  // run with setup still running.
  const LingeringTool tool({"pids"}, 3);
  const ProgramResult result = run_suite(
      Suite::Golden,
      {"-Zunstable-options", "--fail-fast", "--test-threads", "2", "--exact", "golden_list_empty",
       "golden_setup"},
      {{"TEST_BOOTSTRAP", "1"}, {"VESK_BINARY", tool.path()}, {"TMPDIR", tool.tmpdir().string()}});
  EXPECT_EQ(result.exit_code, 101);
  EXPECT_NE(result.out.find("test golden_list_empty ... FAILED"), std::string::npos) << result.out;
  tool.expect_nothing_left();
}

TEST(GoldenConsole, ABrokenPipeLeavesNoToolOrHomeBehind) {
  // The report's reader goes after two lines; the list scenario passes only
  // then, once setup's tool runs, and its result line meets the closed pipe.
  const LingeringTool tool({"pids", "closed"}, 0);
  ProgramCall call;
  call.path = "/bin/sh";
  call.arguments = {"-c",
                    "\"$0\" --test-threads 2 --exact golden_list_empty golden_setup | "
                    "{ head -n 2 > /dev/null; : > '" +
                        tool.file("closed") + "'; }",
                    GOLDEN_VESK_PATH};
  call.environment = {{"VESK_BINARY", tool.path()},
                      {"TMPDIR", tool.tmpdir().string()},
                      {"TEST_THREADS", std::nullopt}};
  const ProgramResult result = run_program(call);
  EXPECT_EQ(result.err,
            "error: io error when listing tests: Os { code: 32, kind: BrokenPipe, message: "
            "\"Broken pipe\" }\n");
  tool.expect_nothing_left();
}

}  // namespace
}  // namespace e2e
