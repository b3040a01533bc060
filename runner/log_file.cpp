/*
 * Opens the log through the platform layer and writes flushed lines to it, handing failures back
 * as error codes.
 */
#include "runner/log_file.hpp"

#include <cerrno>

#include "runner/io_error.hpp"
#include "runner/platform/files.hpp"

namespace runner {

std::error_code LogFile::create(const std::string& path, std::optional<LogFile>& into) {
  std::FILE* file = platform::create_shared_file(path);
  if (file == nullptr) return last_os_error();
  // The private constructor is out of emplace's reach, so a temporary is moved in.
  into.emplace(LogFile(file));
  return {};
}

std::error_code LogFile::write_line(std::string_view line) {
  // Clears what an earlier call left, so it cannot pass for this write's error.
  errno = 0;
  const bool written = std::fwrite(line.data(), 1, line.size(), file_.get()) == line.size() &&
                       std::fputc('\n', file_.get()) != EOF && std::fflush(file_.get()) == 0;
  if (written) return {};
  // A stream can fail without a system call having failed.
  const std::error_code error = last_os_error();
  // A zero code would read as success.
  return error ? error : std::make_error_code(std::errc::io_error);
}

}  // namespace runner
