// The console seam on POSIX systems: the writes and the terminal test; the lock is in console.cpp.
#include <unistd.h>

#include "runner/platform/console.hpp"
#include "runner/platform/write_all_posix.hpp"

namespace runner::platform {
namespace {

std::error_code write_console(int fd, std::string_view bytes) {
  const ConsoleHold hold;
  return write_all(fd, bytes);
}

}  // namespace

std::error_code write_stdout(std::string_view bytes) { return write_console(STDOUT_FILENO, bytes); }
std::error_code write_stderr(std::string_view bytes) { return write_console(STDERR_FILENO, bytes); }

bool stdout_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace runner::platform
