// What one finished test yields: its outcome, its benchmark figures and the
// completion that a worker hands back to the run flow; and how the outcome
// is judged from the way the test ended.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "runner/captured_bytes.hpp"
#include "runner/runner.hpp"
#include "runner/settings.hpp"

namespace runner {

enum class OutcomeKind { Ok, Failed, FailedWithMessage, Ignored, Benchmarked, TimeLimitExceeded };

struct CaseOutcome {
  OutcomeKind kind = OutcomeKind::Ok;
  std::string message;  // FailedWithMessage
  BenchFigures bench;   // Benchmarked

  static CaseOutcome ok() { return {OutcomeKind::Ok, {}, {}}; }
  static CaseOutcome failed() { return {OutcomeKind::Failed, {}, {}}; }
  static CaseOutcome failed_with(std::string message) {
    return {OutcomeKind::FailedWithMessage, std::move(message), {}};
  }
  static CaseOutcome ignored() { return {OutcomeKind::Ignored, {}, {}}; }
  static CaseOutcome benchmarked(BenchFigures figures) {
    return {OutcomeKind::Benchmarked, {}, figures};
  }
  static CaseOutcome time_limit_exceeded() { return {OutcomeKind::TimeLimitExceeded, {}, {}}; }

  bool is_failure() const {
    return kind == OutcomeKind::Failed || kind == OutcomeKind::FailedWithMessage ||
           kind == OutcomeKind::TimeLimitExceeded;
  }
};

// What a worker hands back for one test. The id tells the run flow which
// test it was: the flow has the test's descriptor, so no copy of it travels
// with each completion.
struct FinishedCase {
  std::size_t id = 0;
  CaseOutcome outcome;
  std::optional<std::chrono::nanoseconds> exec_time;
  CapturedBytes output;
};

// How a test function ended.
struct TestEnding {
  enum class Kind { Returned, FailedWithText, FailedWithOtherValue };
  Kind kind = Kind::Returned;
  // FailedWithText: the failure's text; a thrown one is kept only for a
  // should-panic test that expects a text, its only reader.
  // FailedWithOtherValue: the name of the thrown value's type.
  std::string payload;
};

// The outcome by the test's should-panic expectation, then by its time when
// limits are enforced.
CaseOutcome judge_outcome(const TestCaseInfo& info, const TestEnding& ending,
                          const std::optional<TimeSettings>& time_settings,
                          std::optional<std::chrono::nanoseconds> exec_time);

}  // namespace runner
