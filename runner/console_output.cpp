/*
 * Carries report text to standard output by one of two routes that make_console_report chooses
 * between. On the coloured route each piece goes straight to the platform layer as the report
 * writes it. On the other, pieces collect in a buffer that the report and its FlushingSink wrapper
 * share: the report fills it during an operation, and the wrapper empties it before that operation
 * returns. Write errors travel back as return values on both routes.
 */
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
  // A piece of exactly 65536 bytes already takes this path. What is pending must go out first, or
  // the large piece would overtake earlier text; if that flush fails, the piece is not written.
  if (bytes.size() >= kBufferedWrite) {
    // Large pieces (captured output) go out as they are, not through a copy.
    if (const std::error_code error = flush()) return error;
    return platform::write_stdout(bytes);
  }
  // With 65000 bytes pending, a piece of 1000 makes 66000 and triggers a flush. A smaller total
  // returns success with nothing written yet, so a write error may surface only in a later call.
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
  // Cleared even when the write failed: those bytes are dropped, not retried, and the error is
  // reported once.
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

namespace {

// Hands on every operation to the report, then writes in one piece what the
// operation wrote: a console report writes a test's line in several pieces,
// and a write per piece costs more than the rest of a trivial test's line.
class FlushingSink final : public ReportSink {
 public:
  // `output` must be the very object that `report` writes to, and must outlive this sink, which
  // keeps only a reference.
  FlushingSink(std::unique_ptr<ReportSink> report, BufferedConsoleOutput& output)
      : report_(std::move(report)), output_(output) {}

  std::error_code on_discovery_start() override { return flushed(report_->on_discovery_start()); }
  std::error_code on_test_discovered(const TestCaseInfo& info, std::string_view kind) override {
    return flushed(report_->on_test_discovered(info, kind));
  }
  std::error_code on_discovery_finish(const DiscoveryTally& tally) override {
    return flushed(report_->on_discovery_finish(tally));
  }
  std::error_code on_run_start(std::size_t test_count,
                               std::optional<std::uint64_t> shuffle_seed) override {
    return flushed(report_->on_run_start(test_count, shuffle_seed));
  }
  std::error_code on_test_start(const TestCaseInfo& info, RunKind kind) override {
    return flushed(report_->on_test_start(info, kind));
  }
  std::error_code on_timeout(const TestCaseInfo& info) override {
    return flushed(report_->on_timeout(info));
  }
  std::error_code on_result(const TestCaseInfo& info, RunKind kind, const CaseOutcome& outcome,
                            std::optional<std::chrono::nanoseconds> exec_time,
                            const CapturedOutput& output, const RunTally& tally) override {
    return flushed(report_->on_result(info, kind, outcome, exec_time, output, tally));
  }
  RunVerdict on_run_finish(const RunTally& tally) override {
    RunVerdict verdict = report_->on_run_finish(tally);
    // The verdict carries the error here, so a run that the report called successful still turns
    // into a failure when its last text can't be written.
    verdict.error = flushed(verdict.error);
    if (verdict.error) verdict.success = false;
    return verdict;
  }

 private:
  // The operation's own error comes first; what it wrote goes out either way.
  std::error_code flushed(std::error_code error) {
    // The report's call was evaluated as the argument, so its text is already in the buffer here.
    const std::error_code written = output_.flush();
    return error ? error : written;
  }

  std::unique_ptr<ReportSink> report_;
  BufferedConsoleOutput& output_;
};

}  // namespace

bool use_color(const RunSettings& settings) {
  switch (settings.color) {
    case ColorMode::Always: return true;
    case ColorMode::Never: return false;
    case ColorMode::Auto: break;
  }
  // Reached only for Auto; Always colours even when standard output is a file.
  return !settings.no_capture && platform::stdout_is_terminal();
}

OwnedReport make_console_report(const RunSettings& settings, const SinkMaker& make_sink) {
  if (use_color(settings)) {
    // A null result falls through to the buffered route, even under Always.
    if (auto colors = platform::open_terminal_colors()) {
      OwnedReport report{std::make_unique<ColoredConsoleOutput>(std::move(colors)), nullptr};
      // The output exists before the sink because the sink is built on a reference to it. Moving
      // OwnedReport moves only the pointers, so that reference stays valid.
      report.sink = make_sink(*report.output);
      return report;
    }
  }
  auto buffered = std::make_unique<BufferedConsoleOutput>();
  std::unique_ptr<ReportSink> sink = make_sink(*buffered);
  OwnedReport report{nullptr, std::make_unique<FlushingSink>(std::move(sink), *buffered)};
  // Handed over last, since `buffered` is still dereferenced above. OwnedReport declares `output`
  // before `sink`, so the sink is destroyed first.
  report.output = std::move(buffered);
  return report;
}

}  // namespace runner
