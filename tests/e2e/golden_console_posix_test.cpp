// The golden suite seen from outside where only POSIX systems can look:
// signal dispositions and descriptors that tools inherit, a closed standard
// output, and runs cut short by a signal, --fail-fast or a broken pipe
// leaving no tool process or home behind.
#include <gtest/gtest.h>
#include <signal.h>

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

#include "test_aids/scratch_directory.hpp"
#include "tests/e2e/masking.hpp"
#include "tests/e2e/process_watch_posix.hpp"
#include "tests/e2e/suites.hpp"

namespace e2e {
namespace {

std::string run_start(std::size_t count) {
  return "\nrunning " + std::to_string(count) + (count == 1 ? " test" : " tests") + "\n";
}

TEST(GoldenConsole, DiffModeShowsTheDifferenceBeforeEachFailure) {
  const test_aids::ScratchDirectory directory;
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
  expect_same_text(R"(
running 2 tests
test golden_list_empty ... FAILED
test golden_setup ... FAILED

failures:

---- golden_list_empty stdout ----
--- expected: tests/golden/vesk/list_empty.stdout
+++ actual: standard output
@@ -0,0 +1 @@
+"vesk-1\r\n"

thread 'golden_list_empty' (<id>) panicked at tests/golden_vesk.cpp:<line>:<column>:
assertion `left == right` failed
  left: [118, 101, 115, 107, 45, 49, 13, 10]
 right: []
note: run with `BACKTRACE_MODE=1` environment variable to display a backtrace

---- golden_setup stdout ----
--- expected: tests/golden/vesk/setup.exitcode
+++ actual: exit code
@@ -1 +1 @@
-0
+3

thread 'golden_setup' (<id>) panicked at tests/golden_vesk.cpp:<line>:<column>:
assertion `left == right` failed: exit code mismatch for setup
  left: 3
 right: 0


failures:
    golden_list_empty
    golden_setup

test result: FAILED. 0 passed; 2 failed; 0 ignored; 0 measured; 7 filtered out; finished in <time>s

)",
                   mask_varying(result.out));
}

TEST(GoldenConsole, ToolsStartWithSigpipeAtItsDefault) {
  // The runner ignores SIGPIPE for itself; an ignored signal would stay
  // ignored across exec, and the tool (or a pipeline's echo) would then meet
  // a closed pipe differently than from a shell.
  const test_aids::ScratchDirectory directory;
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
  const test_aids::ScratchDirectory directory;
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
  const test_aids::ScratchDirectory directory;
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

// Expects each process whose id the text lists to be gone; how many it lists.
int expect_gone(const std::string& pid_list) {
  std::istringstream pids(pid_list);
  int count = 0;
  // The tool's own process has ended before the suite ends; the one it
  // started was sent SIGKILL with it and may take a moment to go.
  for (int pid = 0; pids >> pid; ++count) {
    EXPECT_TRUE(wait_until([pid] { return process_is_gone(pid); })) << "process " << pid;
  }
  return count;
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
    wait_until([this] { return std::filesystem::exists(pids_file()); });
  }

  // Nothing is left: no home in the temporary directory, no process of the
  // tool's.
  void expect_nothing_left() const {
    EXPECT_TRUE(std::filesystem::is_empty(tmpdir_)) << tmpdir_;
    EXPECT_EQ(expect_gone(read_file(pids_file())), 2);
  }

 private:
  test_aids::ScratchDirectory directory_;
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

// A fake tool for runs cut short in the middle of every scenario: each
// command leaves a sleeping process in its process group, writes both
// process ids to a file of its own and waits.
class HangingTool {
 public:
  HangingTool() : tmpdir_(directory_.path() / "tmp"), pids_(directory_.path() / "pids") {
    std::filesystem::create_directory(tmpdir_);
    std::filesystem::create_directory(pids_);
    // Written aside and renamed: a file there holds both ids.
    const std::string pids = pids_.string() + "/";
    std::string script = "#!/bin/sh\nsleep 60 &\n";
    script += "echo \"$$ $!\" > \"" + pids + "new.$$\"\n";
    script += "mv \"" + pids + "new.$$\" \"" + pids + "$$\"\n";
    script += "wait\n";
    write_script(path(), script);
  }
  std::string path() const { return (directory_.path() / "vesk").string(); }
  const std::filesystem::path& tmpdir() const { return tmpdir_; }

  // Waits up to a minute for `count` commands to be running.
  void wait_until_running(std::size_t count) const {
    wait_until([this, count] {
      std::size_t running = 0;
      for (const auto& entry : std::filesystem::directory_iterator(pids_)) {
        if (entry.path().filename().string().rfind("new.", 0) != 0) ++running;
      }
      return running >= count;
    });
  }

  // No home in the temporary directory, no process of any command's.
  void expect_nothing_left() const {
    EXPECT_TRUE(std::filesystem::is_empty(tmpdir_)) << tmpdir_;
    std::string pid_list;
    for (const auto& entry : std::filesystem::directory_iterator(pids_)) {
      pid_list += read_file(entry.path());
    }
    expect_gone(pid_list);
  }

 private:
  test_aids::ScratchDirectory directory_;
  std::filesystem::path tmpdir_;
  std::filesystem::path pids_;
};

TEST(GoldenConsole, ASignalSentAgainDoesNotCutTheCleanUpShort) {
  // Every scenario but deliver_no_target, whose pipeline runs the stand-in,
  // starts with the tool.
  constexpr std::size_t kToolsRunning = 8;
  struct RepeatCase {
    std::string what;
    std::vector<std::string> in_front;  // the command that runs the suite
    std::vector<int> signals;           // sent in a row once the tools run
    std::optional<int> exit_code;
    int signal;
  };
  // coreutils' timeout sends its signal to the suite and then to its own
  // process group, the suite's: the suite gets it twice.
  const std::vector<RepeatCase> cases = {
      {"timeout expires", {"timeout", "1"}, {}, 124, 0},
      // Passed on, and timeout then ends as the suite did.
      {"timeout is interrupted", {"timeout", "600"}, {SIGINT}, std::nullopt, SIGINT},
      {"SIGTERM twice", {}, {SIGTERM, SIGTERM}, std::nullopt, SIGTERM},
      {"SIGINT twice", {}, {SIGINT, SIGINT}, std::nullopt, SIGINT},
  };
  for (const RepeatCase& c : cases) {
    SCOPED_TRACE(c.what);
    const HangingTool tool;
    ProgramCall call;
    call.path = "/bin/sh";
    call.arguments = {"-c", "exec \"$@\"", "sh"};
    call.arguments.insert(call.arguments.end(), c.in_front.begin(), c.in_front.end());
    call.arguments.insert(call.arguments.end(), {GOLDEN_VESK_PATH, "--test-threads", "9"});
    for (const std::string& name : kSuiteVariables) {
      call.environment.emplace_back(name, std::nullopt);
    }
    call.environment.emplace_back("VESK_BINARY", tool.path());
    call.environment.emplace_back("TMPDIR", tool.tmpdir().string());
    const ProgramResult result = run_program(call, [&tool, &c](int pid) {
      if (c.signals.empty()) return;
      tool.wait_until_running(kToolsRunning);
      for (const int signal : c.signals) ::kill(pid, signal);
    });
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.signal, c.signal);
    EXPECT_EQ(result.err, "");
    tool.expect_nothing_left();
  }
}

}  // namespace
}  // namespace e2e
