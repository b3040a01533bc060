// Terminal colours on Windows: only the console's text attributes, never bytes in the output.
// No terminal capability database is built for Windows (mingw-w64 has no
// ncurses), so the Windows build reads none, and TERM names no terminal it
// describes: coloured pieces are shown through the attributes of the console
// that standard output is, and plain when it is not a console.
#include <windows.h>

#include <memory>

#include "runner/platform/console.hpp"
#include "runner/platform/os_error.hpp"
#include "runner/platform/terminal_colors.hpp"

namespace runner::platform {
namespace {

constexpr WORD kForegroundMask =
    FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE | FOREGROUND_INTENSITY;

WORD foreground(Color color) {
  switch (color) {
    case Color::Red: return FOREGROUND_RED;
    case Color::Green: return FOREGROUND_GREEN;
    case Color::Yellow: return FOREGROUND_RED | FOREGROUND_GREEN;
    case Color::Cyan: return FOREGROUND_GREEN | FOREGROUND_BLUE;
  }
  return 0;
}

class ConsoleAttributeColors final : public TerminalColors {
 public:
  explicit ConsoleAttributeColors(HANDLE console) : console_(console) {}

  // The attributes are read before each piece and put back after it, so a
  // colour that something else set meanwhile is kept. Nothing of another
  // thread is written while the colour is changed.
  std::error_code write_colored(std::string_view word, Color color) override {
    const ConsoleHold hold;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(console_, &info)) return last_os_error();
    const WORD saved = info.wAttributes;
    if (!::SetConsoleTextAttribute(
            console_, static_cast<WORD>((saved & ~kForegroundMask) | foreground(color)))) {
      return last_os_error();
    }
    const std::error_code written = write_stdout(word);
    if (!::SetConsoleTextAttribute(console_, saved) && !written) return last_os_error();
    return written;
  }

 private:
  HANDLE console_;
};

}  // namespace

std::unique_ptr<TerminalColors> open_terminal_colors() {
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  // A pipe, a file or NUL has no attributes: its pieces are written plain.
  if (out == nullptr || out == INVALID_HANDLE_VALUE || !::GetConsoleScreenBufferInfo(out, &info)) {
    return nullptr;
  }
  return std::make_unique<ConsoleAttributeColors>(out);
}

}  // namespace runner::platform
