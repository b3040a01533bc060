#include "runner/rows.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace runner {
namespace {

void passes() {}
int returns_three() { return 3; }
void measures(Bencher& bencher) {
  bencher.iter([] { return 1; });
}

// The fields a row builder fills in, side by side with what they should be.
struct RowCase {
  const char* what;
  TestEntry row;
  TestCaseInfo info;
  EntryKind kind;
};

TestCaseInfo expected(std::string name, std::uint32_t line, std::uint32_t column,
                      TestKind kind = TestKind::Unit) {
  TestCaseInfo info;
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
    EXPECT_FALSE(info.compile_fail);
    EXPECT_FALSE(info.compile_only);
    EXPECT_EQ(info.test_kind, c.info.test_kind);
    EXPECT_EQ(c.row.kind, c.kind);
    EXPECT_EQ(c.row.test_fn != nullptr, c.kind == EntryKind::Test);
    EXPECT_EQ(c.row.bench_fn != nullptr, c.kind == EntryKind::Bench);
  }
}

TEST(Rows, TakeThePositionOfTheRowAndRunTheirBody) {
  const TestEntry row = test<returns_three>("three");
  const int line = __LINE__ - 1;
  EXPECT_EQ(row.info.start_line, static_cast<std::uint32_t>(line));
  EXPECT_NE(std::string(row.info.source_path).find("rows_test.cpp"), std::string::npos);
  // The body's status 3 is its failure.
  EXPECT_EQ(row.test_fn(), nonzero_status_message(3));
  // A re-ignored row drops an earlier reason.
  EXPECT_EQ(ignored(ignored(test<passes>("x"), "why")).info.ignore_message, std::nullopt);
}

}  // namespace
}  // namespace runner
