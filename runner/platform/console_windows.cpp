// The console seam on Windows: only the writes and the console test; the lock is in console.cpp.
#include <windows.h>

#include "runner/platform/console.hpp"
#include "runner/platform/write_all_windows.hpp"

namespace runner::platform {
namespace {

// The bytes go out as they are, with no line-ending translation of the C
// library's text mode.
std::error_code write_console(DWORD which, std::string_view bytes) {
  const ConsoleHold hold;
  const HANDLE handle = ::GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    return {ERROR_INVALID_HANDLE, std::system_category()};
  }
  return write_all(handle, bytes);
}

}  // namespace

std::error_code write_stdout(std::string_view bytes) {
  return write_console(STD_OUTPUT_HANDLE, bytes);
}
std::error_code write_stderr(std::string_view bytes) {
  return write_console(STD_ERROR_HANDLE, bytes);
}

// A console answers GetConsoleMode; a pipe, a file or NUL does not (the C
// library's _isatty takes NUL for a terminal).
bool stdout_is_terminal() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

}  // namespace runner::platform
