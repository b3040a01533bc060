// The pretty report: one line per test, the captured outputs of failed tests,
// and the summary.
#include <string>

#include "runner/console_text.hpp"
#include "runner/number_forms.hpp"
#include "runner/report_pretty.hpp"
#include "runner/time_limits.hpp"

namespace runner {
namespace {

// Holds nothing that changes between calls: a piece is built from the arguments of the call that
// writes it, and the counts come from the caller's tallies. A failed write is returned at once, so
// the pieces after it are not attempted.
class PrettyReport final : public ReportSink {
 public:
  PrettyReport(Output& out, PrettyConfig config) : out_(out), config_(config) {}

  std::error_code on_discovery_start() override { return {}; }

  std::error_code on_test_discovered(const TestCaseInfo& info, std::string_view kind) override {
    return out_.write(console_text::discovered_line(info, kind));
  }

  std::error_code on_discovery_finish(const DiscoveryTally& tally) override {
    std::string totals;
    // The blank line sets the totals apart from the entries above. With nothing listed it is left
    // out, so an empty listing gives just "0 tests, 0 benchmarks".
    if (tally.tests != 0 || tally.benchmarks != 0) totals += '\n';
    totals += tally.tests == 1 ? "1 test" : std::to_string(tally.tests) + " tests";
    totals += ", ";
    totals +=
        tally.benchmarks == 1 ? "1 benchmark" : std::to_string(tally.benchmarks) + " benchmarks";
    totals += '\n';
    return out_.write(totals);
  }

  std::error_code on_run_start(std::size_t test_count,
                               std::optional<std::uint64_t> shuffle_seed) override {
    return out_.write(console_text::run_start_line(test_count, shuffle_seed));
  }

  std::error_code on_test_start(const TestCaseInfo& info, RunKind kind) override {
    // Several tests finish in any order, so their lines are written whole
    // when each result arrives.
    if (config_.multithreaded) return {};
    // No newline yet: the line stays open until on_result adds the word, the time mark and the
    // line end.
    return out_.write(label(info, kind));
  }

  std::error_code on_timeout(const TestCaseInfo& info) override {
    return out_.write(console_text::timeout_line(info));
  }

  // Finishes the line that on_test_start opened, or writes all of it when multithreaded. The line
  // goes out in several writes, so calls for two results must not overlap.
  std::error_code on_result(const TestCaseInfo& info, RunKind kind, const CaseOutcome& outcome,
                            std::optional<std::chrono::nanoseconds> exec_time,
                            const CapturedOutput& /*output*/, const RunTally& /*tally*/) override {
    if (config_.multithreaded) {
      if (auto error = out_.write(label(info, kind))) return error;
    }
    if (auto error = write_result_word(info, outcome)) return error;
    // Also the guard for write_time_mark, which dereferences time_settings without a check. An
    // ignored test, for example, may come without a time.
    if (config_.time_settings && exec_time) {
      if (auto error = write_time_mark(info, *exec_time)) return error;
    }
    return out_.write("\n");
  }

  // Order is successes, failures, time limit failures, summary. A write error gives an
  // unsuccessful verdict even if no test failed.
  RunVerdict on_run_finish(const RunTally& tally) override {
    if (config_.show_output) {
      if (auto error = console_text::write_results_block(out_, "successes", tally.successes)) {
        return {error, false};
      }
    }
    // The failed count covers both lists, so each is checked for being empty: a run whose only
    // failures exceeded the limit shows no plain "failures" block.
    if (tally.failed != 0) {
      if (!tally.failures.empty()) {
        if (auto error = console_text::write_results_block(out_, "failures", tally.failures)) {
          return {error, false};
        }
      }
      if (!tally.time_failures.empty()) {
        if (auto error = console_text::write_results_block(out_, "failures (time limit exceeded)",
                                                           tally.time_failures)) {
          return {error, false};
        }
      }
    }
    if (auto error = console_text::write_summary(out_, tally)) return {error, false};
    return {{}, tally.failed == 0};
  }

 private:
  // The width depends on the run kind, so that configured padding reaches measured benchmarks and
  // leaves other labels alone.
  std::string label(const TestCaseInfo& info, RunKind kind) const {
    return console_text::test_label(info, console_text::label_width(kind, config_.name_width));
  }

  std::error_code write_result_word(const TestCaseInfo& info, const CaseOutcome& outcome) {
    switch (outcome.kind) {
      case OutcomeKind::Ok: return out_.write_colored("ok", Color::Green);
      case OutcomeKind::Failed:
      case OutcomeKind::FailedWithMessage:
        // The message shows in the failures block, appended to the output.
        return out_.write_colored("FAILED", Color::Red);
      case OutcomeKind::Ignored:
        if (info.ignore_message) {
          return out_.write_colored("ignored, " + *info.ignore_message, Color::Yellow);
        }
        return out_.write_colored("ignored", Color::Yellow);
      case OutcomeKind::Benchmarked:
        // Just the word is coloured; the figures follow as a separate plain write.
        if (auto error = out_.write_colored("bench", Color::Cyan)) return error;
        return out_.write(": " + bench_text(outcome.bench));
      case OutcomeKind::TimeLimitExceeded:
        return out_.write_colored("FAILED (time limit exceeded)", Color::Red);
    }
    return {};
  }

  std::error_code write_time_mark(const TestCaseInfo& info, std::chrono::nanoseconds exec_time) {
    // The leading space belongs to the mark, so it falls inside the coloured piece: 731 ms gives "
    // <0.731s>".
    const std::string mark = " <" + fixed_seconds(exec_time, 3) + "s>";
    switch (time_mark(*config_.time_settings, info.test_kind, exec_time)) {
      case TimeMark::Critical: return out_.write_colored(mark, Color::Red);
      case TimeMark::Warn: return out_.write_colored(mark, Color::Yellow);
      // Leaves the switch to share the uncoloured write below.
      case TimeMark::Normal: break;
    }
    return out_.write(mark);
  }

  Output& out_;
  const PrettyConfig config_;
};

}  // namespace

std::unique_ptr<ReportSink> make_pretty_report(Output& out, PrettyConfig config) {
  return std::make_unique<PrettyReport>(out, config);
}

}  // namespace runner
