/*
 * Checks the POSIX run_process against real programs such as sh, cat, env and ls, which report
 * back through their exit status and output what they were started with. Most tests go through
 * run_ok, which expects the start to succeed and hands back the result; those that expect an error
 * or must restore state first call run_process directly. Several tests change state of the whole
 * process (standard input, environment, signal actions, signal mask) and put it back once the
 * child has ended.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/platform/process.hpp"

namespace golden::platform {
namespace {

// A failed start is recorded without stopping the test, so the caller still gets a result, whose
// exit code is then the default -1.
ProcessResult run_ok(const ProcessRequest& request) {
  ProcessResult result;
  const std::error_code error = run_process(request, result);
  EXPECT_FALSE(error) << error.message();
  return result;
}

ProcessRequest shell(std::string script) { return {"sh", {"-c", std::move(script)}, {}}; }

// Lines of /proc/self/status as the child sees them, by name.
std::string status_field(const std::string& status, const std::string& name) {
  // Matching the name with its colon at the start of a line keeps a longer name with the same
  // beginning from matching. The search for the value starts just past the colon and skips the
  // blanks.
  std::istringstream lines(status);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(name + ":", 0) == 0)
      return line.substr(line.find_first_not_of(" \t", name.size() + 1));
  }
  return "";
}

TEST(RunProcess, PassesArgumentsAndSeparatesTheOutputs) {
  // After -c and the script, sh takes "name" as $0, so "$@" holds the three arguments behind it.
  // printf repeats its format for each one, so the empty argument shows up as [].
  const ProcessResult result = run_ok(
      {"sh",
       {"-c", R"(printf '[%s]' "$@"; printf 'to err' >&2; exit 3)", "name", "a b", "", "'\"$x"},
       {}});
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_EQ(result.stdout_bytes, "[a b][]['\"$x]");
  EXPECT_EQ(result.stderr_bytes, "to err");
}

TEST(RunProcess, StandardInputIsEmpty) {
  // cat ends only at end of input, so a write end left open in the parent would hang this test
  // instead of failing it.
  const ProcessResult result = run_ok({"cat", {}, {}});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.stdout_bytes, "");
  EXPECT_EQ(result.stderr_bytes, "");
}

TEST(RunProcess, StandardInputIsEmptyEvenWhenOursIsClosed) {
  // The copy lands at 3 or above, clear of the standard streams, and closes on exec so that the
  // child does not get it.
  const int saved = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
  ASSERT_GE(saved, 0);
  ::close(STDIN_FILENO);
  ProcessResult result;
  // With 0 free, the first pipe end made takes that number and has to be lifted out of the way.
  // The error is asserted only after standard input is restored, because a failed ASSERT returns
  // at once.
  const std::error_code error = run_process(shell("cat; echo \"done $?\""), result);
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  ASSERT_FALSE(error);
  EXPECT_EQ(result.stdout_bytes, "done 0\n");
  EXPECT_EQ(result.stderr_bytes, "");
}

TEST(RunProcess, ExitCodesAndSignals) {
  EXPECT_EQ(run_ok(shell("exit 255")).exit_code, 255);
  EXPECT_EQ(run_ok(shell("exit 0")).exit_code, 0);
  EXPECT_EQ(run_ok(shell("kill -TERM $$")).exit_code, -1);
  EXPECT_EQ(run_ok(shell("kill -KILL $$")).exit_code, -1);
}

TEST(RunProcess, AddedVariablesReplaceInheritedOnesInOrder) {
  ::setenv("PROCESS_TEST_KEPT", "kept", 1);
  ::setenv("PROCESS_TEST_REPLACED", "old", 1);
  const ProcessResult result = run_ok({"env",
                                       {},
                                       {{"PROCESS_TEST_REPLACED", "new"},
                                        {"PROCESS_TEST_ADDED", "a=b c"},
                                        {"PROCESS_TEST_TWICE", "first"},
                                        {"PROCESS_TEST_TWICE", "second"}}});
  ::unsetenv("PROCESS_TEST_KEPT");
  ::unsetenv("PROCESS_TEST_REPLACED");
  std::string ours;
  std::istringstream lines(result.stdout_bytes);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("PROCESS_TEST_", 0) == 0) ours += line + "\n";
  }
  // Replacing erases the old entry and appends the new one, so the untouched variable comes first
  // and the second PROCESS_TEST_TWICE leaves no trace of the first.
  EXPECT_EQ(ours,
            "PROCESS_TEST_KEPT=kept\n"
            "PROCESS_TEST_REPLACED=new\n"
            "PROCESS_TEST_ADDED=a=b c\n"
            "PROCESS_TEST_TWICE=second\n");
}

TEST(RunProcess, ProgramsThatCannotStart) {
  // "/" holds a slash, so it is taken as a path rather than looked up; executing a directory is
  // refused with a permission error.
  const struct {
    std::string program;
    std::errc error;
  } cases[] = {
      {"", std::errc::no_such_file_or_directory},
      {"/nonexistent/program", std::errc::no_such_file_or_directory},
      {"no-such-program-on-the-search-path", std::errc::no_such_file_or_directory},
      {"/", std::errc::permission_denied},
  };
  for (const auto& c : cases) {
    ProcessResult result;
    const std::error_code error = run_process({c.program, {}, {}}, result);
    EXPECT_TRUE(error == c.error) << c.program << ": " << error.message();
  }
}

TEST(RunProcess, ChildStartsWithDefaultSignalsAndNoneBlocked) {
  // Ignored signals and the blocked mask both survive exec, whereas handlers are reset by it, so
  // SIG_IGN is what shows whether the spawn attributes take effect.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous_usr1 {};
  struct sigaction previous_rt {};
  ASSERT_EQ(::sigaction(SIGUSR1, &ignore, &previous_usr1), 0);
  ASSERT_EQ(::sigaction(SIGRTMIN, &ignore, &previous_rt), 0);
  sigset_t blocked;
  sigset_t saved_mask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR2);
  sigaddset(&blocked, SIGTERM);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &saved_mask), 0);

  const ProcessResult result = run_ok({"cat", {"/proc/self/status"}, {}});

  ::pthread_sigmask(SIG_SETMASK, &saved_mask, nullptr);
  ::sigaction(SIGUSR1, &previous_usr1, nullptr);
  ::sigaction(SIGRTMIN, &previous_rt, nullptr);
  if (result.exit_code != 0) GTEST_SKIP() << "no /proc/self/status here";
  const auto signals = [&](const char* field) {
    // The fields are hexadecimal masks in which signal n is bit n-1.
    return std::stoull(status_field(result.stdout_bytes, field), nullptr, 16);
  };
  // The C library keeps a few signals below SIGRTMIN for itself, and its
  // posix_spawn leaves those ignored in the child; every signal a program
  // can use is checked.
  std::uint64_t usable = 0;
  // With SIGRTMIN at 34, for example, signals 32 and 33 are left out of the mask.
  for (int sig = 1; sig <= 64; ++sig) {
    if (sig < 32 || (sig >= SIGRTMIN && sig <= SIGRTMAX)) usable |= std::uint64_t{1} << (sig - 1);
  }
  EXPECT_EQ(signals("SigIgn") & usable, 0u) << status_field(result.stdout_bytes, "SigIgn");
  EXPECT_EQ(signals("SigBlk"), 0u) << status_field(result.stdout_bytes, "SigBlk");
}

// Pipe descriptors the child holds beyond its standard three.
std::set<std::string> child_pipes_beyond_standard() {
  const ProcessResult result = run_ok({"ls", {"-l", "/proc/self/fd/"}, {}});
  std::set<std::string> pipes;
  std::istringstream lines(result.stdout_bytes);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t arrow = line.find(" -> ");
    if (arrow == std::string::npos || line.find("pipe:", arrow) == std::string::npos) continue;
    // In "... 5 -> pipe:[77]" the arrow match begins at the blank after 5, and the search
    // backwards from there finds the blank before it, which leaves "5".
    const std::string fd =
        line.substr(line.rfind(' ', arrow - 1) + 1, arrow - line.rfind(' ', arrow - 1) - 1);
    if (std::atoi(fd.c_str()) > 2) pipes.insert(fd);
  }
  return pipes;
}

TEST(RunProcess, NoPipeEndLeaksIntoTheChild) {
  // Descriptors this process already leaks to every child are not ours to
  // judge; everything else must stay out.
  std::set<std::string> inherited;
  // A descriptor keeps its number across exec, so the numbers open here without close-on-exec can
  // be compared with those the child lists. fcntl returns -1 for a number that is not open.
  for (int fd = 3; fd < 1024; ++fd) {
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0 && (flags & FD_CLOEXEC) == 0) inherited.insert(std::to_string(fd));
  }
  for (const std::string& fd : child_pipes_beyond_standard()) {
    EXPECT_TRUE(inherited.count(fd)) << "descriptor " << fd << " leaked into the child";
  }
}

TEST(RunProcess, FloodOnBothOutputsIsDrained) {
  // Far more than a pipe holds, alternately on each output.
  const ProcessResult result = run_ok(
      shell("i=0; while [ $i -lt 50 ]; do head -c 150000 /dev/zero; head -c 150000 /dev/zero >&2; "
            "i=$((i+1)); done; exit 4"));
  // 50 rounds of 150000 bytes make 7500000 on each output; reading one to its end before the other
  // would leave both sides blocked.
  EXPECT_EQ(result.exit_code, 4);
  EXPECT_EQ(result.stdout_bytes.size(), 7500000u);
  EXPECT_EQ(result.stderr_bytes.size(), 7500000u);
}

TEST(RunProcess, LeavesNoZombie) {
  run_ok(shell("exit 1"));
  ProcessResult ignored;
  (void)run_process({"/nonexistent/program", {}, {}}, ignored);
  errno = 0;
  // With WNOHANG, waitpid returns a process id for a zombie and 0 for a child still running; -1
  // with ECHILD means no child is left at all, so this also counts children started by anything
  // else in this process.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
}  // namespace golden::platform
