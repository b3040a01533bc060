#include <unistd.h>

#include <mutex>

#include "runner/platform/console.hpp"
#include "runner/platform/write_all_posix.hpp"

namespace runner::platform {
namespace {

// Serialises the runner's console writes; recursive, so that the thread
// holding it until the process ends can still write.
std::recursive_mutex console_lock;

std::error_code write_console(int fd, std::string_view bytes) {
  const std::lock_guard<std::recursive_mutex> hold(console_lock);
  return write_all(fd, bytes);
}

}  // namespace

std::error_code write_stdout(std::string_view bytes) { return write_console(STDOUT_FILENO, bytes); }
std::error_code write_stderr(std::string_view bytes) { return write_console(STDERR_FILENO, bytes); }

bool stdout_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

void hold_console_until_exit() { console_lock.lock(); }

ConsoleHold::ConsoleHold() { console_lock.lock(); }
ConsoleHold::~ConsoleHold() { console_lock.unlock(); }

}  // namespace runner::platform
