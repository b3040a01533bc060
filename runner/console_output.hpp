// Standard output as the console reports' Output: plain, or with coloured
// words through the terminal's colours.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "runner/platform/terminal_colors.hpp"
#include "runner/report.hpp"

namespace runner {

// Writes every piece, coloured or not, as plain bytes.
class PlainConsoleOutput final : public Output {
 public:
  std::error_code write(std::string_view bytes) override;
  std::error_code write_colored(std::string_view bytes, Color color) override;
};

// Gathers pieces and writes them to standard output in large writes: for a
// listing, whose lines come all at once, or a report operation that writes a
// line in several pieces, one write per piece would cost more than
// everything else it does. flush() writes what is left; nothing is written by
// the destructor, so call it.
class BufferedConsoleOutput final : public Output {
 public:
  std::error_code write(std::string_view bytes) override;
  std::error_code write_colored(std::string_view bytes, Color color) override;
  std::error_code flush();

 private:
  std::string pending_;
};

// Writes coloured words in their colour on the terminal.
class ColoredConsoleOutput final : public Output {
 public:
  explicit ColoredConsoleOutput(std::unique_ptr<platform::TerminalColors> colors);
  std::error_code write(std::string_view bytes) override;
  std::error_code write_colored(std::string_view bytes, Color color) override;

 private:
  std::unique_ptr<platform::TerminalColors> colors_;
};

// Coloured when `use_color` is on and TERM names a terminal that can show
// the colours, plain otherwise. Reads the terminal database: call it on the
// main thread, before any test starts.
std::unique_ptr<Output> make_console_output(bool use_color);

}  // namespace runner
