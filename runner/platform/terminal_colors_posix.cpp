// Terminal colours on POSIX systems: only what the terminal capability database gives.
#include <unistd.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "runner/platform/console.hpp"
#include "runner/platform/environment.hpp"
#include "runner/platform/terminal_colors.hpp"

// The database's header defines a macro for every capability name (lines,
// columns, set_foreground, ...); it comes last so that it cannot touch the
// headers above, and the names below keep clear of those macros.
#include <term.h>

namespace runner::platform {
namespace {

constexpr std::size_t kColorCount = 4;

// The database's colour numbers, in the order of Color.
constexpr std::array<int, kColorCount> kColorNumbers = {1, 2, 3, 6};

std::size_t color_index(Color color) {
  switch (color) {
    case Color::Red: return 0;
    case Color::Green: return 1;
    case Color::Yellow: return 2;
    case Color::Cyan: return 3;
  }
  return 0;
}

bool is_present(const char* capability) {
  // tigetstr answers (char*)-1 for a name that is not a string capability;
  // the address is compared as a number rather than a number made an address.
  return capability != nullptr && reinterpret_cast<std::intptr_t>(capability) != -1;
}

class TerminfoColors final : public TerminalColors {
 public:
  TerminfoColors(std::array<std::string, kColorCount> foregrounds, std::string reset)
      : foreground_(std::move(foregrounds)), reset_(std::move(reset)) {}

  std::error_code write_colored(std::string_view word, Color color) override {
    // Colour, word and reset go out as one write, so that nothing printed
    // by another thread can land inside the coloured stretch. The buffer
    // keeps its capacity from one word to the next.
    piece_.assign(foreground_[color_index(color)]);
    piece_ += word;
    piece_ += reset_;
    return write_stdout(piece_);
  }

 private:
  std::array<std::string, kColorCount> foreground_;
  std::string reset_;
  std::string piece_;
};

// Reads the sequences while the database entry is loaded; the caller frees
// the entry afterwards.
std::unique_ptr<TerminalColors> read_loaded_colors() {
  if (tigetnum("colors") < 8) return nullptr;
  const char* setaf = tigetstr("setaf");
  const char* sgr0 = tigetstr("sgr0");
  if (!is_present(setaf) || !is_present(sgr0)) return nullptr;
  std::array<std::string, kColorCount> foregrounds;
  for (std::size_t i = 0; i < kColorCount; ++i) {
    // tiparm expands into a buffer of its own that the next call reuses.
    const char* sequence = tiparm(setaf, kColorNumbers[i]);
    if (sequence == nullptr) return nullptr;
    foregrounds[i] = sequence;
  }
  return std::make_unique<TerminfoColors>(std::move(foregrounds), std::string(sgr0));
}

}  // namespace

std::unique_ptr<TerminalColors> open_terminal_colors() {
  const std::optional<std::string> term = environment_text("TERM");
  if (!term || term->empty()) return nullptr;
  // With an error slot the database reports an unknown terminal there
  // instead of printing and ending the process. It answers 0 (OK) and a
  // status of 1 when it found the terminal.
  int status = 0;
  if (setupterm(term->c_str(), STDOUT_FILENO, &status) != 0 || status != 1) return nullptr;
  std::unique_ptr<TerminalColors> colors = read_loaded_colors();
  // The sequences are copied: the loaded entry is no longer needed.
  del_curterm(cur_term);
  return colors;
}

}  // namespace runner::platform
