#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "runner/platform/console.hpp"

namespace runner::platform {
namespace {

// Serialises the runner's console writes; recursive, so that the thread
// holding it until the process ends can still write.
std::recursive_mutex console_lock;

std::error_code write_all(int fd, std::string_view bytes) {
  const std::lock_guard<std::recursive_mutex> hold(console_lock);
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return {errno, std::system_category()};
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace

std::error_code write_stdout(std::string_view bytes) { return write_all(STDOUT_FILENO, bytes); }
std::error_code write_stderr(std::string_view bytes) { return write_all(STDERR_FILENO, bytes); }

bool stdout_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

void hold_console_until_exit() { console_lock.lock(); }

ConsoleHold::ConsoleHold() { console_lock.lock(); }
ConsoleHold::~ConsoleHold() { console_lock.unlock(); }

}  // namespace runner::platform
