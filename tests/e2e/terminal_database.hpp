// The colour sequences that the terminal capability database holds for a
// terminal, read on their own, for checking the bytes of a coloured report.
#pragma once

#include <optional>
#include <string>

namespace e2e {

struct TerminalSequences {
  std::string red, green, yellow, cyan;  // setaf with the colour's number
  std::string reset;                     // sgr0
};

// Nothing when the database does not describe the terminal or it has no
// such colours.
std::optional<TerminalSequences> terminal_sequences(const std::string& terminal);

}  // namespace e2e
