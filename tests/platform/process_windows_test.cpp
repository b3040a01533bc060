// The child processes of Windows, through the fake tool (see
// tests/fake_tool) where the POSIX tests use the shell.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "runner/io_error.hpp"
#include "runner/platform/testing.hpp"
#include "test_aids/scratch_directory.hpp"
#include "tests/fake_tool/install.hpp"
#include "tests/platform/paths.hpp"
#include "tests/platform/process.hpp"
#include "tests/platform/temp_dir.hpp"
#include "tests/windows/process_gone.hpp"

namespace golden::platform {
namespace {

namespace fs = std::filesystem;
using fake_tool::Behaviour;
using fake_tool::Steps;
using test_aids::ScratchDirectory;

// For requests that must start: a failure is recorded and the result still comes back, since
// ASSERT macros cannot be used in a function that returns a value. A non-zero exit code is no
// error here.
ProcessResult run_ok(const ProcessRequest& request) {
  ProcessResult result;
  const std::error_code error = run_process(request, result);
  EXPECT_FALSE(error) << error.message();
  return result;
}

// The fake tool with this behaviour, in the scratch directory.
class FakeTool {
 public:
  FakeTool(const ScratchDirectory& scratch, const Behaviour& behaviour)
      : program_(scratch / "fake.exe") {
    fake_tool::install(utf8_path(program_), behaviour);
  }
  // Only builds the request; nothing starts until run_process gets it. The tool is not changed, so
  // two threads may call this at once.
  ProcessRequest call(std::vector<std::string> args,
                      std::vector<std::pair<std::string, std::string>> added_env = {}) const {
    return {program_, std::move(args), std::move(added_env)};
  }

 private:
  std::string program_;
};

TEST(RunProcess, EveryArgumentComesBackExactly) {
  const std::vector<std::string> args = {
      "plain",
      "a b",
      "",
      "'\"$x",
      R"(trailing\)",
      R"(two trailing\\)",
      R"(quote"inside)",
      R"(\\server\share)",
      R"(back\"slash quote)",
      "tab\there",
      "ünïcödé",
      "%PATH%",
      "^&|<>",
  };
  const ScratchDirectory scratch;
  // The brackets mark where each argument begins and ends: "a b" followed by an empty argument
  // must print [a b][], so a dropped, split or merged argument shows.
  const FakeTool tool(scratch, Behaviour().always(Steps().args("[", "]").err("to err").exit(3)));
  const ProcessResult result = run_ok(tool.call(args));
  std::string expected;
  for (const std::string& arg : args) expected += "[" + arg + "]";
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_EQ(result.stdout_bytes, expected);
  EXPECT_EQ(result.stderr_bytes, "to err");
}

TEST(RunProcess, StandardInputIsEmpty) {
  const ScratchDirectory scratch;
  // The markers tell an empty input from output that never came: anything read would stand between
  // the two colons.
  const FakeTool tool(scratch, Behaviour().always(Steps().out("in:").stdin_bytes().out(":end")));
  const ProcessResult result = run_ok(tool.call({}));
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.stdout_bytes, "in::end");
}

// Windows has exit codes as unsigned 32-bit numbers, and the result holds the same bits as signed:
// 0xC0000005 is 3221225477, and less 4294967296 that is -1073741819. The smallest value is written
// as a difference because 2147483648 does not fit an int.
TEST(RunProcess, ExitCodesAreSigned32BitValues) {
  const struct {
    const char* code;
    std::int32_t expected;
  } cases[] = {
      {"0", 0},
      {"7", 7},
      {"255", 255},
      {"-5", -5},
      {"0xC0000005", -1073741819},
      {"0x7FFFFFFF", 2147483647},
      {"0x80000000", -2147483647 - 1},
  };
  // The code to end with is the call's one argument.
  Behaviour exits;
  for (const auto& c : cases) exits.on(c.code, Steps().exit(std::string_view(c.code)));
  const ScratchDirectory scratch;
  const FakeTool tool(scratch, exits);
  for (const auto& c : cases) EXPECT_EQ(run_ok(tool.call({c.code})).exit_code, c.expected);
}

TEST(RunProcess, AddedVariablesReplaceInheritedOnesInOrder) {
  runner::platform::testing::set_environment_variable("PROCESS_TEST_KEPT", "kept");
  runner::platform::testing::set_environment_variable("PROCESS_TEST_REPLACED", "old");
  const ScratchDirectory scratch;
  const FakeTool tool(scratch, Behaviour().always(Steps().environment("PROCESS_TEST_")));
  // Names are compared without regard to case, as Windows does.
  const ProcessResult result = run_ok(tool.call({}, {{"process_test_replaced", "new"},
                                                     {"PROCESS_TEST_ADDED", "a=b c"},
                                                     {"PROCESS_TEST_TWICE", "first"},
                                                     {"PROCESS_TEST_TWICE", "second"}}));
  // Removed once the child has ended and before the checks, so that children of later tests do not
  // inherit them.
  runner::platform::testing::remove_environment_variable("PROCESS_TEST_KEPT");
  runner::platform::testing::remove_environment_variable("PROCESS_TEST_REPLACED");
  using namespace std::string_literals;
  // The s suffix keeps the text whole: as a plain C string it would end at the first zero byte.
  // The replaced variable appears once, in its new spelling, and the later of two values wins.
  EXPECT_EQ(result.stdout_bytes,
            "PROCESS_TEST_KEPT=kept\0"
            "process_test_replaced=new\0"
            "PROCESS_TEST_ADDED=a=b c\0"
            "PROCESS_TEST_TWICE=second\0"s);
}

TEST(RunProcess, ProgramsThatCannotStart) {
  const ScratchDirectory scratch;
  const struct {
    std::string program;
    const char* kind;
  } cases[] = {
      {"", "NotFound"},
      {"Z:\\nonexistent\\program.exe", "NotFound"},
      {"no-such-program-on-the-search-path", "NotFound"},
      // Windows refuses a directory as denied access, Wine as an invalid
      // handle: only the refusal is checked.
      {scratch / "", nullptr},
  };
  for (const auto& c : cases) {
    ProcessResult result;
    const std::error_code error = run_process({c.program, {}, {}}, result);
    ASSERT_TRUE(error) << c.program;
    if (c.kind != nullptr) {
      EXPECT_STREQ(runner::io_error_kind_name(error.value()), c.kind) << c.program;
    }
  }
}

TEST(RunProcess, FloodOnBothOutputsIsDrained) {
  const ScratchDirectory scratch;
  // 50 times 150000 is 7500000 bytes on each output, far more than a pipe holds by default.
  // Reading one output to its end before the other would leave the child blocked on the unread
  // one, and neither side would finish.
  const FakeTool tool(scratch, Behaviour().always(Steps().flood(50, 150000).exit(4)));
  const ProcessResult result = run_ok(tool.call({}));
  EXPECT_EQ(result.exit_code, 4);
  EXPECT_EQ(result.stdout_bytes, std::string(7500000, '\0'));
  EXPECT_EQ(result.stderr_bytes.size(), 7500000u);
}

// Looks up to 6000 times, 10 ms apart, so for about a minute, then returns without a word: a file
// that never came has to show in the caller's checks.
void wait_for_file(const std::string& file) {
  for (int i = 0; i < 6000 && !fs::exists(file); ++i) ::Sleep(10);
}

TEST(RunProcess, NoPipeEndOfAParallelChildLeaksIntoAnother) {
  const ScratchDirectory scratch;
  const std::string started = scratch / "started";
  const std::string go = scratch / "go";
  const FakeTool tool(scratch, Behaviour()
                                   .on("wait", Steps().touch("", started).wait_for(go))
                                   .on("pipes", Steps().count_pipes()));
  // run_process returns only when its child has ended, so the waiting child needs a thread of its
  // own.
  std::thread other([&] { run_ok(tool.call({"wait"})); });
  wait_for_file(started);
  // The other child and its three pipes exist now.
  const ProcessResult result = run_ok(tool.call({"pipes"}));
  // Written only after the second child has ended, so the first one lives through the whole second
  // run. The join must come after it, or it would wait for a child still waiting.
  std::ofstream(go).put('x');
  other.join();
  EXPECT_EQ(result.stdout_bytes, "0");
}

TEST(RunProcess, WhatAChildLeavesRunningOutlivesIt) {
  // The child starts a process that waits for a file, and ends.
  const ScratchDirectory scratch;
  const std::string ids_file = scratch / "ids";
  const FakeTool tool(scratch, Behaviour()
                                   .on("detach", Steps().detach(ids_file, "wait"))
                                   .on("wait", Steps().wait_for(ids_file + ".go")));
  EXPECT_EQ(run_ok(tool.call({"detach"})).exit_code, 0);
  std::ifstream ids(ids_file);
  DWORD child = 0;
  DWORD left = 0;
  ASSERT_TRUE(ids >> child >> left);
  // Waiting needs no right but SYNCHRONIZE. The open handle also keeps the id from being given to
  // another process.
  const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, left);
  ASSERT_NE(process, nullptr) << "process " << left << " was ended with its parent's job";
  // The timeout is the success here: after 200 ms the process is still running.
  EXPECT_EQ(::WaitForSingleObject(process, 200), static_cast<DWORD>(WAIT_TIMEOUT));
  std::ofstream(ids_file + ".go").put('x');
  EXPECT_EQ(::WaitForSingleObject(process, 60000), WAIT_OBJECT_0);
  ::CloseHandle(process);
}

class EndRunningChildrenDeathTest : public ::testing::Test {
 protected:
  // The threadsafe style runs the death statement in a fresh run of the test program. Ending the
  // children bars a process from starting more, so it must not happen where the other tests run.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(EndRunningChildrenDeathTest, EndsEachChildWithWhatItStartedAndStartsNoMore) {
  const ScratchDirectory scratch;
  const std::string ids_file = scratch / "ids";
  // The child starts a child of its own that would wait a minute.
  const FakeTool tool(
      scratch,
      Behaviour().on("linger", Steps().spawn(ids_file, "wait")).on("wait", Steps().sleep(60000)));
  // The run goes on a detached thread because it does not return once the ending has begun, and a
  // join would hang. The ids file tells that the processes have been started. Exit code 0 means
  // that both ids were read (0 stands for one that was not), both processes are gone and a new run
  // was refused as canceled.
  EXPECT_EXIT(
      {
        std::thread running([&] {
          ProcessResult ignored;
          (void)run_process(tool.call({"linger"}), ignored);
        });
        running.detach();
        wait_for_file(ids_file);
        end_running_children();
        std::ifstream ids(ids_file);
        DWORD child = 0;
        DWORD grandchild = 0;
        ids >> child >> grandchild;
        ProcessResult after;
        const bool ok = child != 0 && grandchild != 0 && golden::testing::process_is_gone(child) &&
                        golden::testing::process_is_gone(grandchild) &&
                        run_process(tool.call({}), after) == std::errc::operation_canceled;
        remove_tree(scratch.text());  // _Exit runs no destructor
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace golden::platform
