/*
 * Pins the exact text of the difference report: empty for equal inputs, and otherwise its markers,
 * context, escapes and the "..." for hidden lines.
 */
#include "tests/e2e/text_diff.hpp"

#include <gtest/gtest.h>

namespace e2e {
namespace {

TEST(DescribeDifference, IsEmptyForEqualTexts) {
  EXPECT_EQ(describe_difference("a\nb\n", "a\nb\n"), "");
  EXPECT_EQ(describe_difference("", ""), "");
}

TEST(DescribeDifference, ShowsChangedLinesWithContextAndVisibleBlanks) {
  EXPECT_EQ(describe_difference("1\n2\n3\n4\n5\n6\n7\n", "1\n2\n3\n4 \n5\n6\n7\n"),
            "  ...\n"
            "  \"2\\n\"\n"
            "  \"3\\n\"\n"
            "- \"4\\n\"\n"
            "+ \"4 \\n\"\n"
            "  \"5\\n\"\n"
            "  \"6\\n\"\n"
            "  ...\n");
}

TEST(DescribeDifference, ShowsAMissingLastLineBreakAndAddedLines) {
  EXPECT_EQ(describe_difference("a\nb\n", "a\nb"),
            "  \"a\\n\"\n"
            "- \"b\\n\"\n"
            "+ \"b\"\n");
  EXPECT_EQ(describe_difference("a\n", "a\n\tx\x01\n"),
            "  \"a\\n\"\n"
            "+ \"\\tx\\x01\\n\"\n");
}

}  // namespace
}  // namespace e2e
