#include "runner/io_error.hpp"

#include "runner/platform/os_error.hpp"

namespace runner {
namespace {

// The messages come from error_code::message: strerror_r may return its
// own static text (GNU) or fill the buffer (XSI), and Windows needs
// FormatMessage; the category gives the right text portably.

std::string debug_quoted(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

}  // namespace

const char* io_error_kind_name(int code) { return platform::system_error_kind_name(code); }

std::string os_error_text(std::error_code error) {
  if (error.category() != std::system_category() && error.category() != std::generic_category()) {
    return error.message();
  }
  return error.message() + " (os error " + std::to_string(error.value()) + ")";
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
         ", message: " + debug_quoted(error.message()) + " }";
}

std::error_code last_os_error() { return platform::last_os_error(); }

}  // namespace runner
