// Test support for the console reports: an Output that records what it is
// given, a driver that keeps the tally the way the run flow does, and one
// whole run that both console formats end alike.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "runner/report.hpp"
#include "runner/report_testing.hpp"

namespace runner::testing {

// Records every piece: plain bytes as they are, coloured ones as
// "{green:ok}". Can be told to fail one write, counting from 1, to check
// that the report stops there.
class RecordingOutput final : public Output {
 public:
  std::error_code write(std::string_view bytes) override { return record(bytes, nullptr); }

  std::error_code write_colored(std::string_view bytes, Color color) override {
    return record(bytes, color_name(color));
  }

  // Everything written, colour marks included.
  const std::string& text() const { return text_; }
  std::size_t writes() const { return writes_; }
  // Writes asked for after the failing one.
  std::size_t writes_after_failure() const { return writes_after_failure_; }

  void fail_write(std::size_t number) { fail_at_ = number; }
  void clear() { text_.clear(); }

  static std::error_code failure() { return std::make_error_code(std::errc::broken_pipe); }

 private:
  static const char* color_name(Color color) {
    switch (color) {
      case Color::Red: return "red";
      case Color::Green: return "green";
      case Color::Yellow: return "yellow";
      case Color::Cyan: return "cyan";
    }
    return "?";
  }

  std::error_code record(std::string_view bytes, const char* color) {
    ++writes_;
    if (failed_) ++writes_after_failure_;
    if (writes_ == fail_at_) {
      failed_ = true;
      return failure();
    }
    if (color != nullptr) {
      text_ += '{';
      text_ += color;
      text_ += ':';
      text_ += bytes;
      text_ += '}';
    } else {
      text_ += bytes;
    }
    return {};
  }

  std::string text_;
  std::size_t writes_ = 0;
  std::size_t fail_at_ = 0;
  bool failed_ = false;
  std::size_t writes_after_failure_ = 0;
};

// Calls a report the way the run flow does: on_result sees the tally as it
// was before the result, which is then counted.
class RunDriver {
 public:
  explicit RunDriver(ReportSink& report) : report_(report) {}

  RunTally& tally() { return tally_; }

  std::error_code start(std::size_t count, std::optional<std::uint64_t> seed = std::nullopt) {
    tally_.total = count;
    return report_.on_run_start(count, seed);
  }

  std::error_code test_start(const TestCaseInfo& info, RunKind kind = RunKind::Test) {
    return report_.on_test_start(info, kind);
  }

  std::error_code result(const TestCaseInfo& info, const CaseOutcome& outcome,
                         std::optional<std::chrono::nanoseconds> exec_time = std::nullopt,
                         std::string output = {}, RunKind kind = RunKind::Test) {
    if (auto error =
            report_.on_result(info, kind, outcome, exec_time, CapturedOutput(output), tally_)) {
      return error;
    }
    switch (outcome.kind) {
      case OutcomeKind::Ok:
        ++tally_.passed;
        tally_.successes.push_back({info, CapturedOutput(std::move(output))});
        break;
      case OutcomeKind::Failed:
        ++tally_.failed;
        tally_.failures.push_back({info, CapturedOutput(std::move(output))});
        break;
      case OutcomeKind::FailedWithMessage:
        ++tally_.failed;
        tally_.failures.push_back(
            {info, CapturedOutput(std::move(output) + "note: " + outcome.message)});
        break;
      case OutcomeKind::Ignored:
        ++tally_.ignored;
        tally_.ignores.push_back({info, CapturedOutput(std::move(output))});
        break;
      case OutcomeKind::Benchmarked: ++tally_.measured; break;
      case OutcomeKind::TimeLimitExceeded:
        ++tally_.failed;
        tally_.time_failures.push_back({info, CapturedOutput(std::move(output))});
        break;
    }
    return {};
  }

  // Start and result in one go, as a serial run calls them.
  std::error_code run(const TestCaseInfo& info, const CaseOutcome& outcome,
                      std::optional<std::chrono::nanoseconds> exec_time = std::nullopt,
                      std::string output = {}, RunKind kind = RunKind::Test) {
    if (auto error = test_start(info, kind)) return error;
    return result(info, outcome, exec_time, std::move(output), kind);
  }

  RunVerdict finish(std::optional<std::chrono::nanoseconds> exec_time) {
    tally_.exec_time = exec_time;
    return report_.on_run_finish(tally_);
  }

 private:
  ReportSink& report_;
  RunTally tally_;
};

// The text's lines, without their line feeds.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Two of the suite's nine run on several threads; golden_setup fails its
// exit-code check as the first failure of the process. Stops at the first
// event that fails.
inline RunVerdict play_whole_run_example(RunDriver& run) {
  const std::string report_output =
      "\nthread 'golden_setup' (4242) panicked at tests/golden_vesk.cpp:120:5:\n"
      "assertion `left == right` failed: exit code mismatch for setup\n"
      "  left: 1\n"
      " right: 0\n"
      "note: run with `BACKTRACE_MODE=1` environment variable to display a backtrace\n";
  if (auto error = run.start(2)) return {error, false};
  if (auto error = run.test_start(test_info("golden_list_empty"))) return {error, false};
  if (auto error = run.test_start(test_info("golden_setup"))) return {error, false};
  if (auto error = run.result(test_info("golden_list_empty"), CaseOutcome::ok())) {
    return {error, false};
  }
  if (auto error = run.result(test_info("golden_setup"), CaseOutcome::failed(), std::nullopt,
                              report_output)) {
    return {error, false};
  }
  run.tally().filtered_out = 7;
  return run.finish(std::chrono::milliseconds(812));
}

// The lines that both console formats write for that run after their
// progress lines: the failure's output, the failures and the summary.
inline const std::vector<std::string> kWholeRunExampleEnd = {
    "",
    "failures:",
    "",
    "---- golden_setup stdout ----",
    "",
    "thread 'golden_setup' (4242) panicked at tests/golden_vesk.cpp:120:5:",
    "assertion `left == right` failed: exit code mismatch for setup",
    "  left: 1",
    " right: 0",
    "note: run with `BACKTRACE_MODE=1` environment variable to display a backtrace",
    "",
    "",
    "failures:",
    "    golden_setup",
    "",
    "test result: {red:FAILED}. 1 passed; 1 failed; 0 ignored; 0 measured; 7 filtered out; "
    "finished in 0.81s",
    "",
};

}  // namespace runner::testing
