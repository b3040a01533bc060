#include "runner/console_output.hpp"

#include <utility>

#include "runner/platform/console.hpp"

namespace runner {

std::error_code PlainConsoleOutput::write(std::string_view bytes) {
  return platform::write_stdout(bytes);
}

std::error_code PlainConsoleOutput::write_colored(std::string_view bytes, Color /*color*/) {
  return platform::write_stdout(bytes);
}

ColoredConsoleOutput::ColoredConsoleOutput(std::unique_ptr<platform::TerminalColors> colors)
    : colors_(std::move(colors)) {}

std::error_code ColoredConsoleOutput::write(std::string_view bytes) {
  return platform::write_stdout(bytes);
}

std::error_code ColoredConsoleOutput::write_colored(std::string_view bytes, Color color) {
  return colors_->write_colored(bytes, color);
}

std::unique_ptr<Output> make_console_output(bool use_color) {
  if (use_color) {
    if (auto colors = platform::open_terminal_colors()) {
      return std::make_unique<ColoredConsoleOutput>(std::move(colors));
    }
  }
  return std::make_unique<PlainConsoleOutput>();
}

}  // namespace runner
