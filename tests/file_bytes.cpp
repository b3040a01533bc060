#include "tests/file_bytes.hpp"

#include <cerrno>
#include <cstdio>
#include <random>

#include "runner/io_error.hpp"
#include "runner/platform/files.hpp"
#include "tests/platform/paths.hpp"

namespace golden {
namespace fs = std::filesystem;
namespace {

using platform::utf8_text;

std::error_code write_through(const fs::path& file, const char* mode, std::string_view bytes) {
  errno = 0;
  std::FILE* stream = runner::platform::open_file(utf8_text(file), mode);
  if (stream == nullptr) return runner::last_os_error();
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
  const std::error_code write_error = written ? std::error_code{} : runner::last_os_error();
  // fclose flushes, so it can be the call that fails.
  if (std::fclose(stream) != 0 && !write_error) return runner::last_os_error();
  return write_error;
}

std::string random_hex() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device source;
  std::string text;
  for (int i = 0; i < 4; ++i) {
    std::uint32_t bits = source();
    for (int digit = 0; digit < 8; ++digit, bits >>= 4) text += kHex[bits & 0xF];
  }
  return text;
}

}  // namespace

std::error_code read_all(const fs::path& file, std::string& bytes) {
  return runner::platform::read_file(utf8_text(file), bytes);
}

std::error_code write_all(const fs::path& file, std::string_view bytes) {
  return write_through(file, "wb", bytes);
}

std::error_code replace_atomically(const fs::path& file, std::string_view bytes) {
  fs::path temporary = file;
  temporary += ".tmp-" + random_hex();
  // "x": never through a file that is already there.
  std::error_code error = write_through(temporary, "wbx", bytes);
  if (error == std::errc::file_exists) return error;  // not ours to remove
  // The rename replaces the file in one step (MoveFileEx with its replace
  // flag on Windows). Not flushed to the disk first: this guards against the
  // process being stopped, not against the machine losing power.
  if (!error) fs::rename(temporary, file, error);
  if (error) {
    std::error_code ignored;  // the failure that matters is the one returned
    fs::remove(temporary, ignored);
  }
  return error;
}

}  // namespace golden
