// The fake tool's system calls on POSIX systems.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <thread>

#include "runner/platform/write_all_posix.hpp"
#include "tests/fake_tool/system.hpp"

// POSIX leaves this declaration to the program.
extern char** environ;

namespace fake_tool::system {

std::string own_path() {
  std::string path(PATH_MAX, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  // readlink adds no NUL and cuts a long path without saying so. A result that fills the buffer
  // may therefore be cut, and counts as failure.
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(length));
  return path;
}

std::vector<std::string> environment() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  return entries;
}

// A fake tool has no one to tell about a failed write.
void write_stdout(std::string_view bytes) {
  (void)runner::platform::write_all(STDOUT_FILENO, bytes);
}

void write_stderr(std::string_view bytes) {
  (void)runner::platform::write_all(STDERR_FILENO, bytes);
}

// Reads until the end of input. A read interrupted by a signal is tried again; any other error,
// such as a closed descriptor, ends the input with the bytes gathered so far.
std::string read_stdin() {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count > 0) {
      bytes.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      return bytes;
    }
  }
}

// _exit runs no exit handlers and flushes no stdio buffers. The parent sees 262 as 6 and -1 as
// 255.
void end_with(std::int64_t code) { ::_exit(static_cast<int>(code)); }

void crash() {
  ::kill(::getpid(), SIGKILL);
  ::_exit(1);  // unreachable: SIGKILL cannot be caught
}

void sleep_for(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

int count_pipes() {
  int count = 0;
  const long limit = ::sysconf(_SC_OPEN_MAX);
  // Starts at 3, after the standard streams; the cap keeps the scan short where the limit on open
  // files is huge.
  for (int fd = STDERR_FILENO + 1; fd < limit && fd < 65536; ++fd) {
    struct stat status {};
    // fstat fails on a number that is not open, which skips it. Named pipes count as well.
    if (::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode)) ++count;
  }
  return count;
}

bool make_read_only(const std::string& path) {
  // Sets mode 0444, so execute permission goes too.
  return ::chmod(path.c_str(), S_IRUSR | S_IRGRP | S_IROTH) == 0;
}

bool spawn(const std::string& program, const std::vector<std::string>& arguments, bool wait,
           const std::function<void(std::uint64_t own, std::uint64_t child)>& started) {
  std::vector<char*> argv;
  // The program's path comes first and a null pointer ends the list. posix_spawn does not change
  // the strings, which makes the const_casts acceptable.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (::posix_spawn_file_actions_init(&actions) != 0) return false;
  // Opened in the child only, in place of whatever it would inherit as 0, 1 and 2.
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    (void)::posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
  }
  pid_t child = 0;
  const int error = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number instead of setting errno.
  if (error != 0) return false;
  started(static_cast<std::uint64_t>(::getpid()), static_cast<std::uint64_t>(child));
  int status = 0;
  // Without `wait` the condition stops before waitpid is called. With it, only an interrupted wait
  // is repeated; the child's own status does not affect the result.
  while (wait && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

}  // namespace fake_tool::system
