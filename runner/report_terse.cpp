// The terse report: a character per passing or ignored test, a line per
// failure, the captured outputs of failed tests, and the summary.
#include <string>

#include "runner/console_text.hpp"
#include "runner/number_forms.hpp"
#include "runner/report_terse.hpp"

namespace runner {
namespace {

// Short results on one line before the progress counter ends it.
constexpr std::size_t kShortResultsPerLine = 87;

class TerseReport final : public ReportSink {
 public:
  TerseReport(Output& out, TerseConfig config) : out_(out), config_(config) {}

  std::error_code on_discovery_start() override { return {}; }

  std::error_code on_test_discovered(const TestCaseInfo& info, std::string_view kind) override {
    return out_.write(console_text::discovered_line(info, kind));
  }

  std::error_code on_discovery_finish(const DiscoveryTally& /*tally*/) override { return {}; }

  std::error_code on_run_start(std::size_t test_count,
                               std::optional<std::uint64_t> shuffle_seed) override {
    run_size_ = test_count;
    return out_.write(console_text::run_start_line(test_count, shuffle_seed));
  }

  std::error_code on_test_start(const TestCaseInfo& info, RunKind kind) override {
    // Only a measured benchmark gets a line of its own; everything else is a
    // character or a failure line written with its result.
    if (config_.multithreaded || kind != RunKind::Benchmark) return {};
    return out_.write(label(info, kind));
  }

  std::error_code on_timeout(const TestCaseInfo& info) override {
    return out_.write(console_text::timeout_line(info));
  }

  std::error_code on_result(const TestCaseInfo& info, RunKind kind, const CaseOutcome& outcome,
                            std::optional<std::chrono::nanoseconds> /*exec_time*/,
                            const CapturedOutput& /*output*/, const RunTally& /*tally*/) override {
    switch (outcome.kind) {
      case OutcomeKind::Ok: return write_short_result(".", Color::Green);
      case OutcomeKind::Ignored: return write_short_result("i", Color::Yellow);
      case OutcomeKind::Failed:
      case OutcomeKind::FailedWithMessage:
      case OutcomeKind::TimeLimitExceeded: return write_failure_line(info);
      case OutcomeKind::Benchmarked: {
        if (config_.multithreaded) {
          if (auto error = out_.write(label(info, kind))) return error;
        }
        if (auto error = out_.write_colored("bench", Color::Cyan)) return error;
        return out_.write(": " + bench_text(outcome.bench) + "\n");
      }
    }
    return {};
  }

  RunVerdict on_run_finish(const RunTally& tally) override {
    if (config_.show_output) {
      if (auto error = console_text::write_results_block(out_, "successes", tally.successes)) {
        return {error, false};
      }
    }
    // Tests over their time limit count as failed but have no block here, so
    // the block may stand empty.
    if (tally.failed != 0) {
      if (auto error = console_text::write_results_block(out_, "failures", tally.failures)) {
        return {error, false};
      }
    }
    if (auto error = console_text::write_summary(out_, tally)) return {error, false};
    if (auto error = write_ignore_message(tally)) return {error, false};
    return {{}, tally.failed == 0};
  }

 private:
  std::string label(const TestCaseInfo& info, RunKind kind) const {
    return console_text::test_label(info, console_text::label_width(kind, config_.name_width));
  }

  std::error_code write_short_result(std::string_view mark, Color color) {
    if (auto error = out_.write_colored(mark, color)) return error;
    ++done_;
    ++column_;
    if (column_ == kShortResultsPerLine) return write_progress();
    return {};
  }

  std::error_code write_progress() {
    column_ = 0;
    // Built by appending: g++ 12 at -O3 warns falsely (-Wrestrict) on the
    // operator+ chain.
    std::string line = " ";
    line += std::to_string(done_);
    line += '/';
    line += std::to_string(run_size_);
    line += '\n';
    return out_.write(line);
  }

  std::error_code write_failure_line(const TestCaseInfo& info) {
    if (column_ != 0) {
      if (auto error = write_progress()) return error;
    }
    ++done_;
    if (auto error = out_.write(info.name + " --- ")) return error;
    if (auto error = out_.write_colored("FAILED", Color::Red)) return error;
    return out_.write("\n");
  }

  // A run of one ignored test shows why it was ignored, since there is no
  // other line that would say so.
  std::error_code write_ignore_message(const RunTally& tally) {
    if (run_size_ != 1 || tally.ignores.size() != 1) return {};
    const TestCaseInfo& info = tally.ignores.front().info;
    if (!info.ignore_message) return {};
    return out_.write("test: " + info.name + ", ignore_message: " + *info.ignore_message + "\n\n");
  }

  Output& out_;
  const TerseConfig config_;
  std::size_t done_ = 0;
  std::size_t column_ = 0;
  std::size_t run_size_ = 0;
};

}  // namespace

std::unique_ptr<ReportSink> make_terse_report(Output& out, TerseConfig config) {
  return std::make_unique<TerseReport>(out, config);
}

}  // namespace runner
