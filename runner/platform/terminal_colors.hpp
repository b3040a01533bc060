// Foreground colours on the terminal that standard output is attached to,
// set and reset through the terminal capability database.
#pragma once

#include <memory>
#include <string_view>
#include <system_error>

#include "runner/platform/color.hpp"

namespace runner::platform {

class TerminalColors {
 public:
  virtual ~TerminalColors() = default;
  // Writes `word` to standard output in `color`, then returns the terminal
  // to its default colour.
  virtual std::error_code write_colored(std::string_view word, Color color) = 0;
};

// The colours of the terminal that TERM names, or nullptr when TERM is unset
// or empty, the database does not know the terminal, or the terminal cannot
// show the four report colours. Reads the database through global state:
// call it on the main thread, before any other thread could.
std::unique_ptr<TerminalColors> open_terminal_colors();

}  // namespace runner::platform
