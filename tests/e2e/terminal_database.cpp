#include "tests/e2e/terminal_database.hpp"

#include <cstdint>

// The database's header defines a macro for every capability name; it comes
// last, and nothing below uses such a name.
#include <curses.h>
#include <term.h>

namespace e2e {
namespace {

// tigetstr answers (char*)-1 for a name that is not a string capability.
bool is_string(const char* capability) {
  return capability != nullptr && reinterpret_cast<std::intptr_t>(capability) != -1;
}

}  // namespace

std::optional<TerminalSequences> terminal_sequences(const std::string& terminal) {
  int status = 0;
  TERMINAL* previous = cur_term;
  // Writes nothing: the status says whether the terminal was found.
  if (setupterm(terminal.c_str(), 1, &status) != OK) return std::nullopt;
  std::optional<TerminalSequences> sequences;
  const char* setaf = tigetstr("setaf");
  const char* sgr0 = tigetstr("sgr0");
  if (is_string(setaf) && is_string(sgr0)) {
    const auto color = [setaf](int number) { return std::string(tiparm(setaf, number)); };
    sequences = TerminalSequences{color(1), color(2), color(3), color(6), sgr0};
  }
  del_curterm(set_curterm(previous));
  return sequences;
}

}  // namespace e2e
