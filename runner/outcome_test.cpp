/*
 * Checks the judging of finished tests with two tables, one for the should-panic expectation and
 * one for the time limit. Each row holds its input and the expected outcome, and a loop passes it
 * to the judging function and prints the row's label on a mismatch. The first table runs without
 * time settings, so that only the expectation decides. The second starts from tests that expect no
 * panic, and separate checks after it combine both rules.
 */
#include "runner/outcome.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runner/time_limits_testing.hpp"

namespace runner {
namespace {

using namespace std::chrono_literals;
using Kind = TestEnding::Kind;
using testing::enforced_limits;

// The fixed position 88:4 and the default path reappear in the expected messages, so a change here
// must be made there too. The Integration kind is only a start value for the time rows, which
// overwrite it.
TestCaseInfo info_with(ShouldPanicKind kind, std::string text = {},
                       std::string source_path = "tests/sample.cpp") {
  TestCaseInfo info;
  info.name = "judged";
  info.source_path = std::move(source_path);
  info.start_line = 88;
  info.start_col = 4;
  info.should_panic = {kind, std::move(text)};
  info.test_kind = TestKind::Integration;
  return info;
}

// The message is compared on every row, so an empty one asserts that the outcome carries no text.
struct ExpectationRow {
  const char* label;
  TestCaseInfo info;
  TestEnding ending;
  OutcomeKind kind;
  std::string message;
};

TEST(JudgeOutcome, FollowsTheShouldPanicTable) {
  // The rows pair each of the three should-panic kinds with each of the three endings, then add
  // edge cases of the text search. The row with escaped texts passes the length 17 because its
  // payload contains a NUL, which would cut a plain literal short. Its expected message shows that
  // quotes, backslashes and control bytes are escaped, while the two bytes of the accented letter
  // stay as they are.
  const std::vector<ExpectationRow> rows = {
      {"not expected, returned",
       info_with(ShouldPanicKind::No),
       {Kind::Returned, {}},
       OutcomeKind::Ok,
       ""},
      {"not expected, failed",
       info_with(ShouldPanicKind::No),
       {Kind::FailedWithText, "x"},
       OutcomeKind::Failed,
       ""},
      {"not expected, other value",
       info_with(ShouldPanicKind::No),
       {Kind::FailedWithOtherValue, "int"},
       OutcomeKind::Failed,
       ""},
      {"expected, returned",
       info_with(ShouldPanicKind::Yes),
       {Kind::Returned, {}},
       OutcomeKind::FailedWithMessage,
       "test did not panic as expected at tests/sample.cpp:88:4"},
      {"expected, returned, no source path",
       info_with(ShouldPanicKind::Yes, {}, ""),
       {Kind::Returned, {}},
       OutcomeKind::FailedWithMessage,
       "test did not panic as expected"},
      {"expected, failed",
       info_with(ShouldPanicKind::Yes),
       {Kind::FailedWithText, "x"},
       OutcomeKind::Ok,
       ""},
      {"expected, other value",
       info_with(ShouldPanicKind::Yes),
       {Kind::FailedWithOtherValue, "int"},
       OutcomeKind::Ok,
       ""},
      {"text expected, returned",
       info_with(ShouldPanicKind::YesWithText, "boom"),
       {Kind::Returned, {}},
       OutcomeKind::FailedWithMessage,
       "test did not panic as expected at tests/sample.cpp:88:4"},
      {"text contained",
       info_with(ShouldPanicKind::YesWithText, "boom"),
       {Kind::FailedWithText, "boom at startup"},
       OutcomeKind::Ok,
       ""},
      {"empty text always contained",
       info_with(ShouldPanicKind::YesWithText, ""),
       {Kind::FailedWithText, "anything"},
       OutcomeKind::Ok,
       ""},
      {"text not contained",
       info_with(ShouldPanicKind::YesWithText, "boom"),
       {Kind::FailedWithText, "bang"},
       OutcomeKind::FailedWithMessage,
       "panic did not contain expected string\n"
       "      panic message: \"bang\"\n"
       " expected substring: \"boom\""},
      {"case matters",
       info_with(ShouldPanicKind::YesWithText, "Boom"),
       {Kind::FailedWithText, "boom"},
       OutcomeKind::FailedWithMessage,
       "panic did not contain expected string\n"
       "      panic message: \"boom\"\n"
       " expected substring: \"Boom\""},
      {"quoted texts escaped",
       info_with(ShouldPanicKind::YesWithText, "a\"b"),
       {Kind::FailedWithText, std::string("say \"hi\"\\\n\r\t\0\x01\x7f\xC3\xA9", 17)},
       OutcomeKind::FailedWithMessage,
       "panic did not contain expected string\n"
       "      panic message: \"say \\\"hi\\\"\\\\\\n\\r\\t\\0\\u{1}\\u{7f}\xC3\xA9\"\n"
       " expected substring: \"a\\\"b\""},
      {"non-text value",
       info_with(ShouldPanicKind::YesWithText, "boom"),
       {Kind::FailedWithOtherValue, "int"},
       OutcomeKind::FailedWithMessage,
       "expected panic with string value,\n"
       " found non-string value: `int`\n"
       "     expected substring: \"boom\""},
  };
  for (const ExpectationRow& row : rows) {
    // With neither settings nor a measured time, the time rule cannot change the result.
    const CaseOutcome outcome = judge_outcome(row.info, row.ending, std::nullopt, std::nullopt);
    EXPECT_EQ(outcome.kind, row.kind) << row.label;
    EXPECT_EQ(outcome.message, row.message) << row.label;
  }
}

// An empty time stands for a test that was not measured, which must never exceed a limit.
struct TimeRow {
  const char* label;
  TestKind kind;
  bool fail_on_excess;
  TestEnding ending;
  std::optional<std::chrono::nanoseconds> time;
  OutcomeKind expected;
};

TEST(JudgeOutcome, AppliesTheTimeRuleOnlyToPassedTests) {
  const TestEnding passed{Kind::Returned, {}};
  const TestEnding failed{Kind::FailedWithText, "x"};
  // The first two rows fix the boundary for the Integration kind: 999 ms passes and 1000 ms does
  // not. The rows with fail_on_excess false show that 5 s changes nothing when limits are only
  // reported, and the failed rows that slowness does not replace a failure. The last rows show
  // that the limit depends on the test kind.
  const std::vector<TimeRow> rows = {
      {"just under critical", TestKind::Integration, true, passed, 999ms, OutcomeKind::Ok},
      {"at critical", TestKind::Integration, true, passed, 1000ms, OutcomeKind::TimeLimitExceeded},
      {"report time only", TestKind::Integration, false, passed, 5s, OutcomeKind::Ok},
      {"failed and slow, enforced", TestKind::Integration, true, failed, 5s, OutcomeKind::Failed},
      {"failed and slow, reported", TestKind::Integration, false, failed, 5s, OutcomeKind::Failed},
      {"no time measured", TestKind::Integration, true, passed, std::nullopt, OutcomeKind::Ok},
      {"unit kind", TestKind::Unit, true, passed, 100ms, OutcomeKind::TimeLimitExceeded},
      {"documentation kind", TestKind::Documentation, true, passed, 999ms, OutcomeKind::Ok},
      {"unknown kind under 120 s", TestKind::Unknown, true, passed, 119s, OutcomeKind::Ok},
      {"unknown kind at 120 s", TestKind::Unknown, true, passed, 120s,
       OutcomeKind::TimeLimitExceeded},
  };
  for (const TimeRow& row : rows) {
    // A fresh descriptor per row, expecting no panic, leaves the ending alone to decide between Ok
    // and Failed.
    TestCaseInfo info = info_with(ShouldPanicKind::No);
    info.test_kind = row.kind;
    EXPECT_EQ(judge_outcome(info, row.ending, enforced_limits(row.fail_on_excess), row.time).kind,
              row.expected)
        << row.label;
  }
  EXPECT_EQ(judge_outcome(info_with(ShouldPanicKind::No), passed, std::nullopt, 5s).kind,
            OutcomeKind::Ok)
      << "without time settings no limit applies";
  // The failed ending satisfies the should-panic setting, so the expectation yields Ok and the
  // time rule then applies to the 2 s.
  EXPECT_EQ(judge_outcome(info_with(ShouldPanicKind::Yes), failed, enforced_limits(true), 2s).kind,
            OutcomeKind::TimeLimitExceeded)
      << "a should-panic test that met its expectation slowly";
  // The reverse case: returning normally breaks the expectation, so the time is not considered and
  // the outcome keeps its message kind.
  EXPECT_EQ(judge_outcome(info_with(ShouldPanicKind::Yes), passed, enforced_limits(true), 2s).kind,
            OutcomeKind::FailedWithMessage)
      << "a failed expectation stays as it is";
}

}  // namespace
}  // namespace runner
