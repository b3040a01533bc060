#include "tests/text_diff.hpp"

#include <gtest/gtest.h>

#include <string>

namespace text_diff {
namespace {

std::string diff(std::string_view expected, std::string_view actual) {
  return unified_diff(expected, actual, "want", "got");
}

TEST(UnifiedDiff, IsEmptyForEqualTexts) {
  EXPECT_EQ(diff("a\nb\n", "a\nb\n"), "");
  EXPECT_EQ(diff("", ""), "");
}

TEST(UnifiedDiff, ShowsTheChangeWithThreeLinesOfContextUnderAHeader) {
  EXPECT_EQ(diff("1\n2\n3\n4\n5\n6\n7\n8\n9\n", "1\n2\n3\n4\n5 \n6\n7\n8\n9\n"),
            "--- want\n"
            "+++ got\n"
            "@@ -2,7 +2,7 @@\n"
            " \"2\\n\"\n"
            " \"3\\n\"\n"
            " \"4\\n\"\n"
            "-\"5\\n\"\n"
            "+\"5 \\n\"\n"
            " \"6\\n\"\n"
            " \"7\\n\"\n"
            " \"8\\n\"\n");
}

TEST(UnifiedDiff, ChangesWhoseContextsMeetShareAHunkAndOthersDoNot) {
  std::string lines;
  for (int i = 1; i <= 20; ++i) lines += std::to_string(i) + "\n";
  std::string changed = lines;
  changed.replace(changed.find("1\n"), 2, "x\n");       // line 1
  changed.replace(changed.find("\n8\n"), 3, "\ny\n");   // line 8: six lines apart, one hunk
  changed.replace(changed.find("\n16\n"), 4, "\nz\n");  // line 16: seven apart, a new hunk
  EXPECT_EQ(diff(lines, changed),
            "--- want\n"
            "+++ got\n"
            "@@ -1,11 +1,11 @@\n"
            "-\"1\\n\"\n"
            "+\"x\\n\"\n"
            " \"2\\n\"\n \"3\\n\"\n \"4\\n\"\n \"5\\n\"\n \"6\\n\"\n \"7\\n\"\n"
            "-\"8\\n\"\n"
            "+\"y\\n\"\n"
            " \"9\\n\"\n \"10\\n\"\n \"11\\n\"\n"
            "@@ -13,7 +13,7 @@\n"
            " \"13\\n\"\n \"14\\n\"\n \"15\\n\"\n"
            "-\"16\\n\"\n"
            "+\"z\\n\"\n"
            " \"17\\n\"\n \"18\\n\"\n \"19\\n\"\n");
}

TEST(UnifiedDiff, ShowsLineEndingsAndAMissingLastLineFeed) {
  EXPECT_EQ(diff("a\r\nb\r\n", "a\nb"),
            "--- want\n"
            "+++ got\n"
            "@@ -1,2 +1,2 @@\n"
            "-\"a\\r\\n\"\n"
            "-\"b\\r\\n\"\n"
            "+\"a\\n\"\n"
            "+\"b\"\n"
            "\\ No newline at end of file\n");
}

TEST(UnifiedDiff, EscapesControlBytesAndBytesThatAreNotUtf8) {
  // Well-formed sequences stay as they are; a lone continuation byte, a
  // truncated sequence, an overlong form and a surrogate are escaped.
  EXPECT_EQ(diff("",
                 "\t\x01\x7f \"\\\" caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\n"
                 "\x80 \xE2\x82 \xC0\xAF \xED\xA0\x80\xFF\n"),
            "--- want\n"
            "+++ got\n"
            "@@ -0,0 +1,2 @@\n"
            "+\"\\t\\x01\\x7f \\\"\\\\\\\" caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\\n\"\n"
            "+\"\\x80 \\xe2\\x82 \\xc0\\xaf \\xed\\xa0\\x80\\xff\\n\"\n");
}

TEST(UnifiedDiff, ShowsRemovedLinesWhenTheActualTextIsEmpty) {
  EXPECT_EQ(diff("only\n", ""),
            "--- want\n"
            "+++ got\n"
            "@@ -1 +0,0 @@\n"
            "-\"only\\n\"\n");
}

}  // namespace
}  // namespace text_diff
