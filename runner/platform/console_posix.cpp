#include <unistd.h>

#include <cerrno>

#include "runner/platform/console.hpp"

namespace runner::platform {
namespace {

std::error_code write_all(int fd, std::string_view bytes) {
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

}  // namespace runner::platform
