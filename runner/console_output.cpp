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

namespace {
constexpr std::size_t kBufferedWrite = 64 * 1024;
}  // namespace

std::error_code BufferedConsoleOutput::write(std::string_view bytes) {
  if (bytes.size() >= kBufferedWrite) {
    // Large pieces (captured output) go out as they are, not through a copy.
    if (const std::error_code error = flush()) return error;
    return platform::write_stdout(bytes);
  }
  pending_ += bytes;
  if (pending_.size() < kBufferedWrite) return {};
  return flush();
}

std::error_code BufferedConsoleOutput::write_colored(std::string_view bytes, Color /*color*/) {
  return write(bytes);
}

std::error_code BufferedConsoleOutput::flush() {
  if (pending_.empty()) return {};
  const std::error_code error = platform::write_stdout(pending_);
  pending_.clear();
  return error;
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
