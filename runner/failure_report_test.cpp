/*
 * Checks find_failure_report against a table of captured outputs, each paired with a test name and
 * the expected result. One loop searches each row's output and compares where the report starts
 * and its message's first line. The rows cover which report wins among several and which headings
 * count as mere printed text.
 */
#include "runner/failure_report.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace runner {
namespace {

struct FindCase {
  const char* what;
  std::string output;
  std::string name;
  // Where the report starts in the output and its message's first line;
  // npos for none.
  std::size_t report_at;
  std::string first_line;
};

// Zero cannot stand for "none": a report may start at offset 0, as two rows expect.
constexpr std::size_t kNone = std::string::npos;

TEST(FindFailureReport, TheTestsOwnLastReportElseTheFirstOfAThreadItStarted) {
  // The message has two lines, so a first_line that ran past the first line feed would not equal
  // "why".
  const std::string own = "thread 't' (12) panicked at a/b.cpp:3:4:\nwhy\nmore\n";
  const std::string child = "thread 'worker' (13) panicked at c.cpp:1:1:\nchild's\n";
  const FindCase cases[] = {
      {"no output", "", "t", kNone, ""},
      {"no report", "printed\nthread 't' said hello\n", "t", kNone, ""},
      {"the own report, after what the test printed", "printed\n\n" + own, "t", 9, "why"},
      {"at the start of the output", own, "t", 0, "why"},
      {"the own report rather than a thread's before it", "\n" + child + "\n" + own, "t",
       1 + child.size() + 1, "why"},
      {"a thread's report when the test has none", "out\n\n" + child + "after\n", "t", 5,
       "child's"},
      {"the first of two threads' reports", "\n" + child + "\n" + child, "t", 1, "child's"},
      {"the last own report: the runner writes it last", "\n" + own + "\n" + own, "t",
       1 + own.size() + 1, "why"},
      {"a name with a line feed and a quote", "\nthread 'a\n'b' (5) panicked at x:1:2:\nm\n",
       "a\n'b", 1, "m"},
      {"a heading without a thread id is printed text", "\nthread 't' () panicked at x:1:2:\nm\n",
       "t", kNone, ""},
      {"a heading that does not end with a colon", "\nthread 't' (5) panicked at x:1:2\nm\n", "t",
       kNone, ""},
      {"a heading in the middle of a line", "x thread 't' (5) panicked at x:1:2:\nm\n", "t", kNone,
       ""},
      {"an empty message at the output's end", "\nthread 't' (5) panicked at x:1:2:\n", "t", 1, ""},
      {"a heading as the output's last line", "thread 't' (5) panicked at x:1:2:", "t", 0, ""},
  };
  for (const FindCase& c : cases) {
    const std::optional<FoundReport> found = find_failure_report(c.output, c.name);
    if (c.report_at == kNone) {
      EXPECT_FALSE(found.has_value()) << c.what;
      continue;
    }
    // A failure here leaves the whole test, since the checks below dereference the optional.
    ASSERT_TRUE(found.has_value()) << c.what;
    // With no length given, substr runs to the output's end, so trailing text such as "after\n"
    // belongs to the report. For "printed\n\n" the offset is 7 + 2 = 9.
    EXPECT_EQ(found->report, std::string_view(c.output).substr(c.report_at)) << c.what;
    EXPECT_EQ(found->first_line, c.first_line) << c.what;
  }
}

}  // namespace
}  // namespace runner
