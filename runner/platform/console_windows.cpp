#include <windows.h>

#include <mutex>

#include "runner/platform/console.hpp"

namespace runner::platform {
namespace {

// Serialises the runner's console writes; recursive, so that the thread
// holding it until the process ends can still write.
std::recursive_mutex console_lock;

// WriteFile on the standard handle: the bytes go out as they are, with no
// line-ending translation of the C library's text mode.
std::error_code write_all(DWORD which, std::string_view bytes) {
  const std::lock_guard<std::recursive_mutex> hold(console_lock);
  const HANDLE handle = ::GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    return {ERROR_INVALID_HANDLE, std::system_category()};
  }
  while (!bytes.empty()) {
    // At most 1 GiB a call: the count is 32-bit.
    const DWORD chunk =
        bytes.size() < (DWORD{1} << 30) ? static_cast<DWORD>(bytes.size()) : DWORD{1} << 30;
    DWORD written = 0;
    if (!::WriteFile(handle, bytes.data(), chunk, &written, nullptr)) {
      return {static_cast<int>(::GetLastError()), std::system_category()};
    }
    bytes.remove_prefix(written);
  }
  return {};
}

}  // namespace

std::error_code write_stdout(std::string_view bytes) { return write_all(STD_OUTPUT_HANDLE, bytes); }
std::error_code write_stderr(std::string_view bytes) { return write_all(STD_ERROR_HANDLE, bytes); }

// A console answers GetConsoleMode; a pipe, a file or NUL does not (the C
// library's _isatty takes NUL for a terminal).
bool stdout_is_terminal() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

void hold_console_until_exit() { console_lock.lock(); }

ConsoleHold::ConsoleHold() { console_lock.lock(); }
ConsoleHold::~ConsoleHold() { console_lock.unlock(); }

}  // namespace runner::platform
