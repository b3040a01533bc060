/*
 * Quotes single words of a Windows command line: an argument in one pass that holds backslashes
 * back until the next character decides their number, a program's name without looking into it.
 */
#include "tests/platform/quoting.hpp"

namespace golden::platform {

std::string quote_argument(std::string_view argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) {
    return std::string(argument);
  }
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes stand for themselves unless a double quote follows.
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, '\\');
  quoted += '"';
  return quoted;
}

std::string quote_program_name(std::string_view program) {
  return "\"" + std::string(program) + "\"";
}

}  // namespace golden::platform
