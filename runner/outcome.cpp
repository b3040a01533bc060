/*
 * Turns the way a test ended into its outcome. The ending is first held against the should-panic
 * setting, and only an Ok result goes on to the time limit, so a failed expectation keeps its own
 * message however slow the test was. Nothing is stored between calls.
 */
#include "runner/outcome.hpp"

#include <string>

#include "runner/text.hpp"
#include "runner/time_limits.hpp"

namespace runner {
namespace {

std::string location_suffix(const TestCaseInfo& info) {
  if (info.source_path.empty()) return {};
  return " at " + info.source_path + ":" + std::to_string(info.start_line) + ":" +
         std::to_string(info.start_col);
}

CaseOutcome judge_expectation(const TestCaseInfo& info, const TestEnding& ending) {
  using Kind = TestEnding::Kind;
  const ShouldPanic& expected = info.should_panic;
  if (expected.kind == ShouldPanicKind::No) {
    // The failure's text is not copied into the outcome; a plain Failed carries no message.
    return ending.kind == Kind::Returned ? CaseOutcome::ok() : CaseOutcome::failed();
  }
  if (ending.kind == Kind::Returned) {
    return CaseOutcome::failed_with("test did not panic as expected" + location_suffix(info));
  }
  if (expected.kind == ShouldPanicKind::Yes) return CaseOutcome::ok();
  if (ending.kind == Kind::FailedWithText) {
    // An empty expected text is found at position 0, so it accepts any failure that has text.
    if (ending.payload.find(expected.text) != std::string::npos) return CaseOutcome::ok();
    return CaseOutcome::failed_with("panic did not contain expected string\n      panic message: " +
                                    quoted_text(ending.payload) +
                                    "\n expected substring: " + quoted_text(expected.text));
  }
  // Only a non-text failure with an expected text gets here, and payload then holds a type name.
  return CaseOutcome::failed_with("expected panic with string value,\n found non-string value: `" +
                                  ending.payload +
                                  "`\n     expected substring: " + quoted_text(expected.text));
}

}  // namespace

CaseOutcome judge_outcome(const TestCaseInfo& info, const TestEnding& ending,
                          const std::optional<TimeSettings>& time_settings,
                          std::optional<std::chrono::nanoseconds> exec_time) {
  CaseOutcome outcome = judge_expectation(info, ending);
  // Both optionals are tested before they are dereferenced. Reaching the critical limit exactly
  // already counts as exceeding it.
  if (outcome.kind == OutcomeKind::Ok && time_settings && exec_time &&
      time_settings->fail_on_excess &&
      *exec_time >= time_limits_for(*time_settings, info.test_kind).critical) {
    return CaseOutcome::time_limit_exceeded();
  }
  return outcome;
}

}  // namespace runner
