// What one finished test yields: its outcome, its benchmark figures and the
// completion that a worker hands back to the run flow.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "runner/runner.hpp"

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

struct FinishedCase {
  std::size_t id = 0;
  TestCaseInfo info;
  CaseOutcome outcome;
  std::optional<std::chrono::nanoseconds> exec_time;
  std::string output;
};

}  // namespace runner
