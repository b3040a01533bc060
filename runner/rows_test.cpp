/*
 * Builds table rows through the builder functions and compares what they hold with values worked
 * out by hand. The first test gives each row a fixed location and checks the descriptor field by
 * field; the later ones let the location default and call the stored bodies. A body ends up in one
 * of two places: a plain function in `test_fn`, an object with state behind `test_callable`. The
 * tests pin down which of the two a given body lands in, and that a passing body gives back
 * nothing and a failing one its message.
 */
#include "runner/rows.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runner/failure.hpp"

namespace runner {
namespace {

// Needed only to form a row: the tests look at the descriptor and never call this body.
void passes() {}
int returns_three() { return 3; }
void measures(Bencher& bencher) {
  bencher.iter([] { return 1; });
}

// The fields a row builder fills in, side by side with what they should be.
struct RowCase {
  // Shown through SCOPED_TRACE, so that a failed comparison in the shared loop names its row.
  const char* what;
  TestEntry row;
  TestCaseInfo info;
  // Also decides which of the row's two function pointers must be set.
  EntryKind kind;
};

// The descriptor a row should carry when it starts at `line` and `column`. It ends on the same
// line, as many columns on as the name has bytes: "plain" at column 5 ends at column 10.
TestCaseInfo expected(std::string name, std::uint32_t line, std::uint32_t column,
                      TestKind kind = TestKind::Unit) {
  TestCaseInfo info;
  // Read before the name is moved out below; after the move its size would no longer be the
  // name's.
  info.end_col = column + static_cast<std::uint32_t>(name.size());
  info.name = std::move(name);
  info.source_path = "rows.cpp";
  info.start_line = line;
  info.start_col = column;
  info.end_line = line;
  info.test_kind = kind;
  return info;
}

TEST(Rows, FillEveryFieldOfTheDescriptor) {
  // A made-up place, so that the expected numbers do not depend on where the rows stand in this
  // source.
  const SourceLocation at{"rows.cpp", 12, 5};
  TestCaseInfo ignored_plain = expected("ignored_plain", 12, 5);
  ignored_plain.ignore = true;
  TestCaseInfo ignored_why = expected("ignored_why", 12, 5);
  ignored_why.ignore = true;
  ignored_why.ignore_message = "not yet";
  TestCaseInfo panics = expected("panics", 12, 5);
  panics.should_panic = {ShouldPanicKind::Yes, ""};
  TestCaseInfo panics_with = expected("panics_with", 12, 5);
  panics_with.should_panic = {ShouldPanicKind::YesWithText, "boom"};
  // ignored, should_panic and of_kind each take a finished row and give back a changed one, hence
  // the nesting around test<passes>.
  const std::vector<RowCase> cases = {
      {"a test", test<passes>("plain", at), expected("plain", 12, 5), EntryKind::Test},
      {"a benchmark", bench("timed", measures, at), expected("timed", 12, 5), EntryKind::Bench},
      {"ignored", ignored(test<passes>("ignored_plain", at)), ignored_plain, EntryKind::Test},
      {"ignored with a reason", ignored(test<passes>("ignored_why", at), "not yet"), ignored_why,
       EntryKind::Test},
      {"should panic", should_panic(test<passes>("panics", at)), panics, EntryKind::Test},
      {"should panic with a text", should_panic(test<passes>("panics_with", at), "boom"),
       panics_with, EntryKind::Test},
      {"of another kind", of_kind(test<passes>("whole", at), TestKind::Integration),
       expected("whole", 12, 5, TestKind::Integration), EntryKind::Test},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.what);
    const TestCaseInfo& info = c.row.info;
    EXPECT_EQ(info.name, c.info.name);
    EXPECT_EQ(info.ignore, c.info.ignore);
    EXPECT_EQ(info.ignore_message, c.info.ignore_message);
    EXPECT_EQ(info.source_path, c.info.source_path);
    EXPECT_EQ(info.start_line, c.info.start_line);
    EXPECT_EQ(info.start_col, c.info.start_col);
    EXPECT_EQ(info.end_line, c.info.end_line);
    EXPECT_EQ(info.end_col, c.info.end_col);
    EXPECT_EQ(info.should_panic.kind, c.info.should_panic.kind);
    EXPECT_EQ(info.should_panic.text, c.info.should_panic.text);
    // No case sets these two flags, so they are held against false rather than against the
    // expected descriptor.
    EXPECT_FALSE(info.compile_fail);
    EXPECT_FALSE(info.compile_only);
    EXPECT_EQ(info.test_kind, c.info.test_kind);
    EXPECT_EQ(c.row.kind, c.kind);
    // Comparing two truth values checks both directions: a test row must have `test_fn`, and a
    // benchmark row must not.
    EXPECT_EQ(c.row.test_fn != nullptr, c.kind == EntryKind::Test);
    EXPECT_EQ(c.row.bench_fn != nullptr, c.kind == EntryKind::Bench);
  }
}

TEST(Rows, TakeThePositionOfTheRowAndRunTheirBody) {
  const TestEntry row = test<returns_three>("three");
  // Has to stay directly below the row: the 1 is the distance between the two lines.
  const int line = __LINE__ - 1;
  EXPECT_EQ(row.info.start_line, static_cast<std::uint32_t>(line));
  // Searches for the file name only, since the directories before it depend on how the compiler
  // was called.
  EXPECT_NE(std::string(row.info.source_path).find("rows_test.cpp"), std::string::npos);
  // The body's status 3 is its failure.
  EXPECT_EQ(row.test_fn(), nonzero_status_message(3));
  // A re-ignored row drops an earlier reason.
  EXPECT_EQ(ignored(ignored(test<passes>("x"), "why")).info.ignore_message, std::nullopt);
}

// An object as a test body: its status is the one it was made with.
class Status {
 public:
  explicit Status(int status) : status_(status) {}
  int operator()() const { return status_; }

 private:
  int status_;
};

TEST(Rows, CarryDataInACallableBody) {
  struct Case {
    std::string name;
    int left;
    int right;
  };
  // One case for each outcome: 2 and 2 give no message, 2 and 3 give "2 is not 3".
  const std::vector<Case> cases = {{"equal", 2, 2}, {"unequal", 2, 3}};
  std::vector<TestEntry> table;
  table.reserve(cases.size() + 3);
  for (const Case& c : cases) {
    // Captures the case by value, so each body owns its data and does not lean on `cases`.
    table.push_back(test(c.name, [c]() -> TestResult {
      if (c.left == c.right) return std::nullopt;
      return std::to_string(c.left) + " is not " + std::to_string(c.right);
    }));
  }
  // Counts back to the push_back call in the loop; adding or removing a line in the lambda means
  // adjusting the 5.
  const std::uint32_t line = __LINE__ - 5;
  // A unique_ptr makes the closure movable but not copyable, so the row can only be built if the
  // body is moved all the way in.
  auto owned = std::make_unique<int>(7);
  table.push_back(test("move_only", [owned = std::move(owned)] {
    if (*owned != 7) fail("the capture was lost");
  }));
  table.push_back(test("object", Status(3)));
  table.push_back(test("function", std::function<void()>([] {})));

  for (const TestEntry& row : table) {
    SCOPED_TRACE(row.info.name);
    // These rows are of kind Test although `test_fn` is null; whoever runs a row has to look at
    // `test_callable` as well.
    EXPECT_EQ(row.kind, EntryKind::Test);
    EXPECT_EQ(row.test_fn, nullptr);
    ASSERT_NE(row.test_callable, nullptr);
  }
  // Each row of the loop stands on the loop's line, with its own data.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(table[i].info.name, cases[i].name);
    EXPECT_EQ(table[i].info.start_line, line);
    EXPECT_NE(std::string(table[i].info.source_path).find("rows_test.cpp"), std::string::npos);
  }
  // Rows 0 and 1 come from the loop, 2 is "move_only", 3 is "object" and 4 is "function".
  EXPECT_EQ(table[0].test_callable->call(), std::nullopt);
  EXPECT_EQ(table[1].test_callable->call(), "2 is not 3");
  EXPECT_EQ(table[2].test_callable->call(), std::nullopt);
  EXPECT_EQ(table[3].test_callable->call(), nonzero_status_message(3));
  EXPECT_EQ(table[4].test_callable->call(), std::nullopt);
  // A copy of the table shares the bodies instead of copying their data.
  const std::vector<TestEntry> copy = table;
  EXPECT_EQ(copy[1].test_callable, table[1].test_callable);
}

// A lambda without captures converts to a function pointer, so the row needs no shared object and
// uses `test_fn` like a named function.
TEST(Rows, TakeALambdaWithoutCapturesAsAPlainFunction) {
  const TestEntry row = test("plain", []() -> TestResult { return "from a plain function"; });
  EXPECT_EQ(row.test_callable, nullptr);
  ASSERT_NE(row.test_fn, nullptr);
  EXPECT_EQ(row.test_fn(), "from a plain function");
}

}  // namespace
}  // namespace runner
