// Standard output as the reports' Output: plain, gathered, or with coloured
// words through the terminal's colours; and the one place that decides,
// for a console report, whether it colours and which of them it writes to.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "runner/platform/console.hpp"
#include "runner/platform/terminal_colors.hpp"
#include "runner/report.hpp"
#include "runner/settings.hpp"

namespace runner {

// What the console outputs share: a unit written in several writes holds
// the console, so that other threads' printing waits until it is whole.
class ConsoleOutput : public Output {
 public:
  void begin_unit() final { unit_.emplace(); }
  void end_unit() final { unit_.reset(); }

 private:
  std::optional<platform::ConsoleHold> unit_;
};

// Writes every piece, coloured or not, as plain bytes.
class PlainConsoleOutput final : public ConsoleOutput {
 public:
  std::error_code write(std::string_view bytes) override;
  std::error_code write_colored(std::string_view bytes, Color color) override;
};

// Gathers pieces and writes them to standard output in large writes: for a
// listing, whose lines come all at once, or a report operation that writes a
// line in several pieces, one write per piece would cost more than
// everything else it does. flush() writes what is left; nothing is written by
// the destructor, so call it.
class BufferedConsoleOutput final : public ConsoleOutput {
 public:
  std::error_code write(std::string_view bytes) override;
  std::error_code write_colored(std::string_view bytes, Color color) override;
  std::error_code flush();

 private:
  std::string pending_;
};

// Writes coloured words in their colour on the terminal.
class ColoredConsoleOutput final : public ConsoleOutput {
 public:
  explicit ColoredConsoleOutput(std::unique_ptr<platform::TerminalColors> colors);
  std::error_code write(std::string_view bytes) override;
  std::error_code write_colored(std::string_view bytes, Color color) override;

 private:
  std::unique_ptr<platform::TerminalColors> colors_;
};

// A report and the output it writes to, made together for one flow.
struct OwnedReport {
  std::unique_ptr<Output> output;
  std::unique_ptr<ReportSink> sink;
};

using SinkMaker = std::function<std::unique_ptr<ReportSink>(Output& output)>;

// Whether the console reports colour their output: always, never, or, by
// default, when tests print to their capture and standard output is a
// terminal.
bool use_color(const RunSettings& settings);

// A console report (pretty or terse) of a run on standard output, made by
// `make_sink`. When the settings colour the output (use_color) and TERM
// names a terminal that can show the colours, pieces go out as they come,
// the coloured ones in their colour; otherwise what each report operation
// writes is gathered and written in one piece when the operation ends.
// Reads the terminal database: call it on the main thread, before any test
// starts.
OwnedReport make_console_report(const RunSettings& settings, const SinkMaker& make_sink);

}  // namespace runner
