/*
 * Reads and writes whole files by handing their UTF-8 paths to the runner's platform functions,
 * with failures returned as error codes.
 */
#include "tests/file_bytes.hpp"

#include <cerrno>
#include <cstdio>

#include "runner/io_error.hpp"
#include "runner/platform/files.hpp"
#include "tests/platform/paths.hpp"

namespace golden {
namespace fs = std::filesystem;

using platform::utf8_text;

std::error_code read_all(const fs::path& file, std::string& bytes) {
  return runner::platform::read_file(utf8_text(file), bytes);
}

std::error_code write_all(const fs::path& file, std::string_view bytes) {
  // Cleared so that a value left by an earlier call cannot pass for this one's error.
  errno = 0;
  std::FILE* stream = runner::platform::open_file(utf8_text(file), "wb");
  if (stream == nullptr) return runner::last_os_error();
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
  // Taken before fclose, which may change the error; the first failure is the one returned.
  const std::error_code write_error = written ? std::error_code{} : runner::last_os_error();
  // fclose flushes, so it can be the call that fails.
  if (std::fclose(stream) != 0 && !write_error) return runner::last_os_error();
  return write_error;
}

}  // namespace golden
