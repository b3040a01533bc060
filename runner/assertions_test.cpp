/*
 * Runs the assert_ and expect_ checks on fixed values and compares which ones hold, the exact
 * failure text and the position reported. Checks that stop go through failure_of, which turns the
 * thrown TestFailure into a value to inspect. Checks that go on run under a CheckRecordScope, and
 * closing the record afterwards hands over what was gathered. The last two tests cover
 * expectations that throw after all, because no record is current or the record is already closed.
 */
#include "runner/assertions.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "runner/check_record.hpp"

namespace runner {
namespace {

// The failure a check threw, or nothing when it let the test go on.
std::optional<TestFailure> failure_of(const std::function<void()>& check) {
  // Other exception types pass through to gtest, so an unrelated throw is not mistaken for a
  // failed check. The returned copy outlives the caught exception.
  try {
    check();
  } catch (const TestFailure& failure) {
    return failure;
  }
  return std::nullopt;
}

struct FailingRow {
  const char* what;
  std::function<void()> check;
  std::string message;
};

TEST(Assertions, FailWithBothValuesInTheFixturesForm) {
  // Operands appear in argument order and already evaluated, so 6 * 7 shows as 42. Text is quoted
  // and escaped, byte vectors show as decimal numbers, and 2.0 shows as 2.
  const std::vector<FailingRow> rows = {
      {"eq", [] { assert_eq(6 * 7, 41); },
       "assertion `left == right` failed\n  left: 42\n right: 41"},
      {"eq with a message", [] { assert_eq(-1, 0, "exit code mismatch for setup"); },
       "assertion `left == right` failed: exit code mismatch for setup\n  left: -1\n right: 0"},
      {"ne", [] { assert_ne(3, 3); }, "assertion `left != right` failed\n  left: 3\n right: 3"},
      {"lt", [] { assert_lt(2, 2); }, "assertion `left < right` failed\n  left: 2\n right: 2"},
      {"le", [] { assert_le(3, 2, "too many"); },
       "assertion `left <= right` failed: too many\n  left: 3\n right: 2"},
      {"gt", [] { assert_gt(1.5, 2.0); },
       "assertion `left > right` failed\n  left: 1.5\n right: 2"},
      {"ge", [] { assert_ge(std::string("a"), "b"); },
       "assertion `left >= right` failed\n  left: \"a\"\n right: \"b\""},
      {"text", [] { assert_eq(std::string("say \"hi\"\n"), "say hi"); },
       "assertion `left == right` failed\n  left: \"say \\\"hi\\\"\\n\"\n right: \"say hi\""},
      {"bytes",
       [] {
         assert_eq(std::vector<std::uint8_t>{111, 107, 10}, std::vector<std::uint8_t>{});
       },
       "assertion `left == right` failed\n  left: [111, 107, 10]\n right: []"},
      {"an empty message is still a message", [] { assert_eq(1, 2, ""); },
       "assertion `left == right` failed: \n  left: 1\n right: 2"},
      {"assert_true", [] { assert_true(1 > 2, "one is more than two"); },
       "assertion failed: one is more than two"},
  };
  for (const FailingRow& row : rows) {
    const std::optional<TestFailure> failure = failure_of(row.check);
    // ASSERT leaves the whole test here because the next line dereferences the optional, so a row
    // that wrongly holds hides the rows after it.
    ASSERT_TRUE(failure.has_value()) << row.what;
    EXPECT_EQ(failure->message(), row.message) << row.what;
  }
}

TEST(Assertions, FailAtTheCallersPosition) {
  // The failing call has to stay on the line directly below: __LINE__ + 1 stands for that
  // position, and a line put between them would break the comparison.
  const std::uint32_t line = __LINE__ + 1;
  const auto failure = failure_of([] { assert_eq(1, 2); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->where().line, line);
  EXPECT_TRUE(std::string_view(failure->where().file).ends_with("assertions_test.cpp"))
      << failure->where().file;

  const std::uint32_t true_line = __LINE__ + 1;
  const auto untrue = failure_of([] { assert_true(false, "no"); });
  ASSERT_TRUE(untrue.has_value());
  EXPECT_EQ(untrue->where().line, true_line);

  // A location passed explicitly replaces the one taken at the call, so a helper can report
  // another position than its own.
  const SourceLocation given{"given.cpp", 7, 3};
  const auto passed_on = failure_of([given] { assert_ne(1, 1, "same", given); });
  ASSERT_TRUE(passed_on.has_value());
  EXPECT_EQ(std::string_view(passed_on->where().file), "given.cpp");
  EXPECT_EQ(passed_on->where().line, 7u);
}

struct CompareRow {
  const char* what;
  std::function<void()> check;
  bool holds;
};

// Integers compare by value whatever their types, texts by their
// characters; the rest by their own operators.
TEST(Assertions, CompareIntegersByValueAndTextsByCharacters) {
  // Two named arrays are distinct objects with distinct addresses, whereas two equal literals may
  // share one. Comparing addresses would therefore fail the rows that use them. Being static, they
  // need no capture in the lambdas.
  static const char first[] = "abc";
  static const char second[] = "abc";
  const char* null_text = nullptr;
  // Several rows would turn out differently under the built-in operators. Converted to unsigned,
  // -1 equals UINT_MAX, yet the first row must fail. The char made from -1 stays -1 where char is
  // signed and differs from 255, but is 255 where char is unsigned, so that row's expectation
  // follows the platform. Bytes order as unsigned, which puts 0xC3 after "a" even where char is
  // signed.
  const std::vector<CompareRow> rows = {
      {"-1 is not the largest unsigned", [] { assert_eq(-1, UINT_MAX); }, false},
      {"-1 is less than 0u", [] { assert_lt(-1, 0u); }, true},
      {"the largest unsigned 64 is more than -1",
       [] { assert_gt(std::numeric_limits<std::uint64_t>::max(), -1LL); }, true},
      {"a char by its value", [] { assert_eq('a', 97); }, true},
      {"a byte above 127 in a char against an unsigned",
       [] { assert_ne(static_cast<char>(-1), 255u); }, std::is_signed_v<char>},
      {"true is 1", [] { assert_eq(true, 1); }, true},
      {"two char arrays at two addresses", [] { assert_eq(first, second); }, true},
      {"char pointers by their text",
       [] { assert_eq(static_cast<const char*>(first), static_cast<const char*>(second)); }, true},
      {"string and literal", [] { assert_eq(std::string("abc"), "abc"); }, true},
      {"string_view ordering", [] { assert_lt(std::string_view("abc"), "abd"); }, true},
      {"bytes compare unsigned", [] { assert_lt("a", "\xC3\xA9"); }, true},
      {"null equals null", [null_text] { assert_eq(null_text, static_cast<char*>(nullptr)); },
       true},
      {"null is not the empty text", [null_text] { assert_ne(null_text, ""); }, true},
      {"null comes before any text", [null_text] { assert_lt(null_text, ""); }, true},
      {"int and double by their operator", [] { assert_lt(1, 1.5); }, true},
      {"optional and value", [] { assert_eq(std::optional<int>(3), 3); }, true},
      {"empty optional and value", [] { assert_ne(std::optional<int>(), 3); }, true},
      {"vectors",
       [] {
         assert_eq(std::vector<int>{1, 2}, std::vector<int>{1, 2});
       },
       true},
      {"pointer and nullptr", [] { assert_eq(static_cast<int*>(nullptr), nullptr); }, true},
  };
  for (const CompareRow& row : rows) {
    EXPECT_EQ(!failure_of(row.check).has_value(), row.holds) << row.what;
  }
}

TEST(Assertions, ShowTheValuesOfMixedIntegersAsTheyAre) {
  // Converting both sides to a common type before printing would show UINT_MAX twice and make the
  // failure look like an equality.
  const auto failure = failure_of([] { assert_eq(-1, UINT_MAX); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->message(),
            "assertion `left == right` failed\n  left: -1\n right: " + std::to_string(UINT_MAX));
  const auto null_text = failure_of([] { assert_eq(static_cast<const char*>(nullptr), ""); });
  ASSERT_TRUE(null_text.has_value());
  EXPECT_EQ(null_text->message(),
            "assertion `left == right` failed\n  left: nullptr\n right: \"\"");
}

// ---- Checks that go on ----

TEST(Expectations, RecordIntoTheThreadsRecordAndGoOn) {
  // The test keeps its own pointer to the record so that it can close it once the scope has ended.
  const auto record = std::make_shared<CheckRecord>();
  std::uint32_t first_line = 0;
  bool went_on = false;
  {
    const CheckRecordScope scope(record);
    // Taken right above the first failing expectation, since the record keeps the position of its
    // first failure and later ones leave it unchanged.
    first_line = __LINE__ + 1;
    expect_eq(1, 2);
    expect_true(false, "second");
    expect_ne(3, 4);  // holds: nothing recorded
    expect_ge(1, 2, "third");
    went_on = true;
  }
  EXPECT_TRUE(went_on);
  std::optional<RecordedChecks> checks = record->close();
  ASSERT_TRUE(checks.has_value());
  EXPECT_EQ(checks->messages,
            "assertion `left == right` failed\n  left: 1\n right: 2\n\n"
            "assertion failed: second\n\n"
            "assertion `left >= right` failed: third\n  left: 1\n right: 2");
  EXPECT_EQ(checks->first.line, first_line);
  EXPECT_TRUE(std::string_view(checks->first.file).ends_with("assertions_test.cpp"));
}

// Each labelled call is false for its operator, so a swapped operator or a lost record changes the
// joined text. The final expect_eq holds and must add neither a message nor a trailing blank line.
TEST(Expectations, EveryKindRecordsItsOperator) {
  const auto record = std::make_shared<CheckRecord>();
  {
    const CheckRecordScope scope(record);
    expect_eq(1, 2, "eq");
    expect_ne(1, 1, "ne");
    expect_lt(2, 1, "lt");
    expect_le(2, 1, "le");
    expect_gt(1, 2, "gt");
    expect_ge(1, 2, "ge");
    expect_true(false, "true");
    expect_eq(1, 1);
  }
  const std::optional<RecordedChecks> checks = record->close();
  ASSERT_TRUE(checks.has_value());
  EXPECT_EQ(checks->messages,
            "assertion `left == right` failed: eq\n  left: 1\n right: 2\n\n"
            "assertion `left != right` failed: ne\n  left: 1\n right: 1\n\n"
            "assertion `left < right` failed: lt\n  left: 2\n right: 1\n\n"
            "assertion `left <= right` failed: le\n  left: 2\n right: 1\n\n"
            "assertion `left > right` failed: gt\n  left: 1\n right: 2\n\n"
            "assertion `left >= right` failed: ge\n  left: 1\n right: 2\n\n"
            "assertion failed: true");
}

TEST(Expectations, WithoutARecordFailAtOnce) {
  // Precondition: a record left current by an earlier test would take the failure, and expect_eq
  // would return instead of throwing.
  ASSERT_EQ(current_check_record(), nullptr);
  const std::uint32_t line = __LINE__ + 1;
  const auto failure = failure_of([] { expect_eq(1, 2, "nobody records"); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->message(),
            "assertion `left == right` failed: nobody records\n  left: 1\n right: 2");
  EXPECT_EQ(failure->where().line, line);
  EXPECT_TRUE(failure_of([] { expect_true(false, "none"); }).has_value());
}

TEST(Expectations, AfterTheTestEndedFailAtOnce) {
  const auto record = std::make_shared<CheckRecord>();
  // Closing a record without failures gives nothing, but it still ends the record, so later
  // additions are refused.
  EXPECT_FALSE(record->close().has_value());
  // The closed record is current here, so the pointer is not null and the failure is thrown
  // because add refuses it, a different path from having no record.
  const CheckRecordScope scope(record);
  const auto failure = failure_of([] { expect_lt(2, 1); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->message(), "assertion `left < right` failed\n  left: 2\n right: 1");
  // The refused failure was thrown and must not have been stored as well.
  EXPECT_FALSE(record->close().has_value());
}

}  // namespace
}  // namespace runner
