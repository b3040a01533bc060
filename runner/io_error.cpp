/*
 * Turns error codes into message text, a short numbered form and a structured diagnostic form. The
 * category picks the path: system codes take their text from the platform layer and generic ones
 * from their category, while codes of any other category appear without their number.
 */
#include "runner/io_error.hpp"

#include "runner/platform/os_error.hpp"

namespace runner {
namespace {

std::string debug_quoted(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    // The backslash goes in before the character it escapes, so a"b comes out as "a\"b".
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

}  // namespace

std::string error_message(std::error_code error) {
  if (error.category() == std::system_category()) {
    return platform::system_error_message(error.value());
  }
  return error.message();
}

const char* io_error_kind_name(int code) { return platform::system_error_kind_name(code); }

std::string os_error_text(std::error_code error) {
  // Another category's number is no operating-system code, so only its message is given.
  if (error.category() != std::system_category() && error.category() != std::generic_category()) {
    return error.message();
  }
  return error_message(error) + " (os error " + std::to_string(error.value()) + ")";
}

std::string io_error_detail(std::error_code error) {
  if (error.category() != std::system_category() && error.category() != std::generic_category()) {
    return "Custom { kind: Other, error: " + debug_quoted(error.message()) + " }";
  }
  // Libraries report errno values in the generic category, which are the
  // system's own codes only on POSIX systems.
  const char* kind = error.category() == std::generic_category()
                         ? platform::errno_kind_name(error.value())
                         : platform::system_error_kind_name(error.value());
  return "Os { code: " + std::to_string(error.value()) + ", kind: " + kind +
         ", message: " + debug_quoted(error_message(error)) + " }";
}

// Call it right after the failure, since a later system call can replace the thread's error.
std::error_code last_os_error() { return platform::last_os_error(); }

}  // namespace runner
