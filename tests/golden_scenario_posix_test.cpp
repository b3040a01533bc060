// The scenarios where POSIX systems differ from Windows: golden files that
// are named pipes, devices or symbolic links (Windows makes none of them as
// tests here can), and bless runs cut short by signals.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "runner/special_files_posix_testing.hpp"
#include "tests/fake_tool/behaviour.hpp"
#include "tests/scenario_sandbox.hpp"
#include "tests/test_support.hpp"
#include "tests/vesk_fixture.hpp"

#ifndef GOLDEN_VESK_SANDBOX_SUITE
#error "GOLDEN_VESK_SANDBOX_SUITE must name the suite built for the sandbox"
#endif

extern char** environ;

namespace golden::sandbox {
namespace {

namespace fs = std::filesystem;
using fake_tool::Behaviour;
using fake_tool::Steps;
using runner::testing::make_device;
using test_aids::ScopedVariable;
using test_support::read_file;
using test_support::Stop;
using test_support::write_file;

// --- golden files that are no regular files; bless runs cut short ----------

// Runs the scenario so that one that waits on a named pipe at `golden`
// fails the test instead of hanging it.
std::optional<Stop> run_scenario_without_hanging(std::string_view name, const fs::path& golden) {
  return runner::testing::call_without_hanging(
      golden.string(), std::chrono::seconds(20), "the scenario waits", [name] {
        const runner::TestEntry& entry = entry_named(name);
        return test_support::stop_of([&] { (void)entry.test_fn(); });
      });
}

enum class OddGolden { NamedPipe, NullDevice, LinkOutside };

struct OddGoldenCase {
  std::string what;
  std::string file;  // in the golden directory
  OddGolden entry;
  bool bless;
  std::string error;  // after "Failed to read <path>: "; "" when the scenario passes
};

const OddGoldenCase kOddGoldenCases[] = {
    {"a named pipe, compared", "stop_all.exitcode", OddGolden::NamedPipe, false,
     "a named pipe, not a regular file"},
    {"a named pipe, blessed", "stop_all.exitcode", OddGolden::NamedPipe, true,
     "a named pipe, not a regular file"},
    {"a device that reads as empty, compared", "list_empty.stdout", OddGolden::NullDevice, false,
     "a device, not a regular file"},
    {"a device, blessed", "list_empty.stdout", OddGolden::NullDevice, true,
     "a device, not a regular file"},
    {"a link to a file outside, blessed: the link is replaced, its target never written",
     "stop_all.exitcode", OddGolden::LinkOutside, true, ""},
};

TEST_F(ScenarioTest, GoldenFilesThatAreNoRegularFilesFailToReadAndStayAsTheyAre) {
  const fs::path outside = scratch_.path() / "outside";
  for (const OddGoldenCase& c : kOddGoldenCases) {
    SCOPED_TRACE(c.what);
    reset_sandbox();
    install_tool();
    write_file(outside, "99\n");
    const fs::path golden = golden_dir() / c.file;
    fs::remove(golden);
    bool made = true;
    switch (c.entry) {
      case OddGolden::NamedPipe: made = ::mkfifo(golden.c_str(), 0600) == 0; break;
      case OddGolden::NullDevice: made = make_device(golden.string(), 3); break;
      case OddGolden::LinkOutside: fs::create_symlink(outside, golden); break;
    }
    if (!made) {
      std::cout << "skipped (cannot make the entry here): " << c.what << "\n";
      continue;
    }
    const fs::file_status before = fs::symlink_status(golden);
    std::optional<ScopedVariable> bless;
    if (c.bless) bless.emplace("GOLDEN_VESK_BLESS", "1");
    const std::string scenario = "golden_" + c.file.substr(0, c.file.find('.'));
    const std::optional<Stop> stop = run_scenario_without_hanging(scenario, golden);
    if (c.error.empty()) {
      EXPECT_FALSE(stop) << stop->message;
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(golden)));
      EXPECT_EQ(read_file(golden), "9\n");
    } else {
      ASSERT_TRUE(stop);
      EXPECT_EQ(stop->message, "Failed to read " + golden.string() + ": " + c.error);
      EXPECT_EQ(fs::symlink_status(golden).type(), before.type());
    }
    EXPECT_EQ(read_file(outside), "99\n");
  }
}

// Starts the sandbox suite in bless mode for the one scenario, its output
// into a file; gives its process id.
pid_t start_blessing(const std::string& scenario, const fs::path& output) {
  const ScopedVariable bless("GOLDEN_VESK_BLESS", "1");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<std::string> arguments = {GOLDEN_VESK_SANDBOX_SUITE, "--exact", scenario};
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int started =
      ::posix_spawn(&pid, GOLDEN_VESK_SANDBOX_SUITE, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) throw std::system_error(started, std::generic_category(), "posix_spawn");
  return pid;
}

// Whether the process holds a file in the golden directory other than the
// golden file itself: the new file being written, named or not. False once
// the process has ended.
bool writes_into(pid_t pid, const fs::path& directory, const fs::path& golden) {
  std::error_code error;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const fs::path target = fs::read_symlink(fd.path(), error);
    if (error) continue;
    const std::string text = target.string();
    if (text.starts_with(directory.string() + "/") && target != golden) return true;
  }
  return false;
}

// The bless run writes a large golden file; SIGINT and SIGTERM end it after
// its clean-up, SIGKILL ends it at once. Either way the golden directory
// holds what it held before, and nothing else.
TEST_F(ScenarioTest, ABlessRunCutShortWhileWritingLeavesNothingInTheGoldenDirectory) {
  for (const int signal : {SIGINT, SIGTERM, SIGKILL}) {
    SCOPED_TRACE(::strsignal(signal));
    reset_sandbox();
    // 64 MiB of lines, as `yes 0123456789abcdefghijklmnopqrstuvwxyz | head
    // -c 67108864` writes them.
    install_tool(
        Behaviour().on("list", Steps()
                                   .repeat(1813753, "0123456789abcdefghijklmnopqrstuvwxyz\n")
                                   .out("012")
                                   .err("No vesks.\n")
                                   .exit(0)));
    const fs::path golden = golden_dir() / "list_empty.stdout";
    const FileStates before = golden_file_states();
    // The signal must come while the file is written: when it came too
    // late (the file is in place) or the run ended first, try again.
    bool caught = false;
    for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
      const pid_t pid = start_blessing("golden_list_empty", scratch_.path() / "output");
      bool writing = false;
      int status = 0;
      while (!(writing = writes_into(pid, golden_dir(), golden))) {
        if (::waitpid(pid, &status, WNOHANG) == pid) break;
      }
      if (!writing) {
        if (read_file(golden).empty()) {
          ADD_FAILURE() << "the run ended without writing:\n"
                        << read_file(scratch_.path() / "output");
          break;
        }
        write_file(golden, "");
        continue;
      }
      ::kill(pid, signal);
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
      caught = read_file(golden).empty();
      if (!caught) write_file(golden, "");
    }
    EXPECT_TRUE(caught) << "no attempt caught the run while it wrote";
    // A killed run cannot remove its isolated home; the others do.
    if (signal == SIGKILL) {
      for (const auto& home : fs::directory_iterator(tmp_.path())) fs::remove_all(home.path());
    }
    const FileStates after = golden_file_states();
    std::vector<std::string> names;
    for (const auto& [name, state] : after) {
      names.push_back(name);
      if (before.contains(name)) {
        EXPECT_EQ(state.first, before.at(name).first) << name;
      }
    }
    std::vector<std::string> names_before;
    for (const auto& [name, state] : before) names_before.push_back(name);
    EXPECT_EQ(names, names_before) << "nothing left beside the golden files";
  }
}

}  // namespace
}  // namespace golden::sandbox
