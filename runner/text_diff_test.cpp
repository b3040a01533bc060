#include "runner/text_diff.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace runner::text_diff {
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

// Where the texts part and meet again, whole lines are what they share.
struct AroundCase {
  std::string_view what;
  std::string_view expected;
  std::string_view actual;
  std::string_view diff;
};

const AroundCase kAroundTheChange[] = {
    {"a common end that starts inside a line", "x\nsame\n", "y\nsame\n",
     "@@ -1,2 +1,2 @@\n-\"x\\n\"\n+\"y\\n\"\n \"same\\n\"\n"},
    {"a line added at the end", "a\n", "a\na\n", "@@ -1 +1,2 @@\n \"a\\n\"\n+\"a\\n\"\n"},
    {"a line added at the start", "b\n", "a\nb\n", "@@ -1 +1,2 @@\n+\"a\\n\"\n \"b\\n\"\n"},
    {"the last line feed added", "a\nb", "a\nb\n",
     "@@ -1,2 +1,2 @@\n \"a\\n\"\n-\"b\"\n\\ No newline at end of file\n+\"b\\n\"\n"},
    {"a common line between changes", "1\nA\n2\n", "3\nA\n4\n",
     "@@ -1,3 +1,3 @@\n-\"1\\n\"\n+\"3\\n\"\n \"A\\n\"\n-\"2\\n\"\n+\"4\\n\"\n"},
};

TEST(UnifiedDiff, FindsWhereTheTextsPartAndMeetAgain) {
  for (const AroundCase& c : kAroundTheChange) {
    EXPECT_EQ(diff(c.expected, c.actual), "--- want\n+++ got\n" + std::string(c.diff)) << c.what;
  }
}

// What one added line's text is quoted as.
struct QuotedCase {
  std::string_view what;
  std::string_view line;
  std::string_view quoted;
};

const QuotedCase kInvisibleCharacters[] = {
    // C1 controls, U+0080 to U+009F, among them the next line and the
    // console's control sequence introducer; U+00A0 is a visible space.
    {"first C1 control", "x\xC2\x80y", R"("x\u{80}y\n")"},
    {"next line", "x\xC2\x85y", R"("x\u{85}y\n")"},
    {"control sequence introducer", "\xC2\x9B?25l", R"("\u{9b}?25l\n")"},
    {"last C1 control", "\xC2\x9F", R"("\u{9f}\n")"},
    {"no-break space stays", "\xC2\xA0", "\"\xC2\xA0\\n\""},
    // Line and paragraph separators.
    {"line separator", "x\xE2\x80\xA8y", R"("x\u{2028}y\n")"},
    {"paragraph separator", "x\xE2\x80\xA9y", R"("x\u{2029}y\n")"},
    // The bidirectional embeddings, overrides and isolates, which reorder
    // the text after them on screen; their neighbours stay.
    {"left-to-right embedding", "\xE2\x80\xAA", R"("\u{202a}\n")"},
    {"right-to-left override", "abc\xE2\x80\xAExyz", R"("abc\u{202e}xyz\n")"},
    {"left-to-right isolate", "\xE2\x81\xA6", R"("\u{2066}\n")"},
    {"pop directional isolate", "\xE2\x81\xA9", R"("\u{2069}\n")"},
    {"narrow no-break space stays", "\xE2\x80\xAF", "\"\xE2\x80\xAF\\n\""},
    // Other format characters, in two, three and four bytes.
    {"soft hyphen", "\xC2\xAD", R"("\u{ad}\n")"},
    {"zero width space", "x\xE2\x80\x8By", R"("x\u{200b}y\n")"},
    {"byte order mark", "\xEF\xBB\xBFx", R"("\u{feff}x\n")"},
    {"language tag", "\xF3\xA0\x80\x81", R"("\u{e0001}\n")"},
    {"last tag character", "\xF3\xA0\x81\xBF", R"("\u{e007f}\n")"},
    // The escapes read back one way: a byte that is not UTF-8, a C0
    // control, and the escape's own text in the line.
    {"lone byte 0x85", "\x85", R"("\x85\n")"},
    {"escape", "\x1B[0m", R"("\x1b[0m\n")"},
    {"an escape's text", R"(\u{202e})", R"("\\u{202e}\n")"},
};

TEST(UnifiedDiff, EscapesEveryInvisibleCharacter) {
  for (const QuotedCase& c : kInvisibleCharacters) {
    EXPECT_EQ(diff("", std::string(c.line) + "\n"),
              "--- want\n+++ got\n@@ -0,0 +1 @@\n+" + std::string(c.quoted) + "\n")
        << c.what;
  }
}

TEST(UnifiedDiff, LinesThatDifferOnlyByInvisibleCharactersLookDifferent) {
  EXPECT_EQ(diff("total 10\nx\xE2\x81\xA6y\n", "total 10\xE2\x80\x8B\nx\xE2\x81\xA7y\n"),
            "--- want\n"
            "+++ got\n"
            "@@ -1,2 +1,2 @@\n"
            "-\"total 10\\n\"\n"
            "-\"x\\u{2066}y\\n\"\n"
            "+\"total 10\\u{200b}\\n\"\n"
            "+\"x\\u{2067}y\\n\"\n");
}

TEST(UnifiedDiff, ShowsRemovedLinesWhenTheActualTextIsEmpty) {
  EXPECT_EQ(diff("only\n", ""),
            "--- want\n"
            "+++ got\n"
            "@@ -1 +0,0 @@\n"
            "-\"only\\n\"\n");
}

// A diff cut short at a limit, byte for byte.
struct CutCase {
  std::string_view what;
  std::string expected;
  std::string actual;
  DiffLimits limits;
  std::string diff;
};

std::string repeated(std::string_view line, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += line;
  return text;
}

const std::vector<CutCase> kCutCases = {
    {"more lines than it compares: the first ones, then what is left out",
     "",
     "1\n2\n3\n4\n5\n",
     {.compared_lines = 3},
     "--- want\n"
     "+++ got\n"
     "@@ -0,0 +1,3 @@\n"
     "+\"1\\n\"\n"
     "+\"2\\n\"\n"
     "+\"3\\n\"\n"
     "\\ Diff cut short: the last 0 bytes of the expected text and the last 4 bytes of the actual "
     "text are left out\n"},
    {"lines are counted from where the texts part, and the common end is left out too",
     "a\nb\nc\nd\nx\ny\nz\nend\n",
     "a\nb\nc\nd\nX\nY\nZ\nend\n",
     {.compared_lines = 2},
     "--- want\n"
     "+++ got\n"
     "@@ -2,5 +2,5 @@\n"
     " \"b\\n\"\n"
     " \"c\\n\"\n"
     " \"d\\n\"\n"
     "-\"x\\n\"\n"
     "-\"y\\n\"\n"
     "+\"X\\n\"\n"
     "+\"Y\\n\"\n"
     "\\ Diff cut short: the last 6 bytes of the expected text and the last 6 bytes of the actual "
     "text are left out\n"},
    {"exactly as many lines as it compares: not cut",
     "",
     "1\n2\n3\n",
     {.compared_lines = 3},
     "--- want\n"
     "+++ got\n"
     "@@ -0,0 +1,3 @@\n"
     "+\"1\\n\"\n"
     "+\"2\\n\"\n"
     "+\"3\\n\"\n"},
    {"more bytes than it shows: the line that passes the limit in part",
     "ab\n",
     "abcdef\n",
     {.shown_bytes = 5},
     "--- want\n"
     "+++ got\n"
     "@@ -1 +1 @@\n"
     "-\"ab\\n\"\n"
     "+\"ab\"\n"
     "\\ Diff cut short: the last 0 bytes of the expected text and the last 5 bytes of the actual "
     "text are left out\n"},
    {"a character that would pass the limit is left out whole",
     "",
     "\xC3\xA9\xE2\x82\xAC\n",
     {.shown_bytes = 4},
     "--- want\n"
     "+++ got\n"
     "@@ -0,0 +1 @@\n"
     "+\"\xC3\xA9\"\n"
     "\\ Diff cut short: the last 0 bytes of the expected text and the last 4 bytes of the actual "
     "text are left out\n"},
    {"the limit reached at a line's end: a later hunk's header counts only what it shows",
     "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n",
     "x\n2\n3\n4\n5\n6\n7\n8\n9\ny\n",
     {.shown_bytes = 14},
     "--- want\n"
     "+++ got\n"
     "@@ -1,4 +1,4 @@\n"
     "-\"1\\n\"\n"
     "+\"x\\n\"\n"
     " \"2\\n\"\n"
     " \"3\\n\"\n"
     " \"4\\n\"\n"
     "@@ -7,2 +7,2 @@\n"
     " \"7\\n\"\n"
     " \"8\\n\"\n"
     "\\ Diff cut short: the last 5 bytes of the expected text and the last 4 bytes of the actual "
     "text are left out\n"},
    {"the limit reached before a hunk: no empty hunk",
     "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n",
     "x\n2\n3\n4\n5\n6\n7\n8\n9\ny\n",
     {.shown_bytes = 10},
     "--- want\n"
     "+++ got\n"
     "@@ -1,4 +1,4 @@\n"
     "-\"1\\n\"\n"
     "+\"x\\n\"\n"
     " \"2\\n\"\n"
     " \"3\\n\"\n"
     " \"4\\n\"\n"
     "\\ Diff cut short: the last 9 bytes of the expected text and the last 8 bytes of the actual "
     "text are left out\n"},
    {"by default 1,000 lines are compared",
     "",
     repeated("\n", 1002),
     {},
     "--- want\n"
     "+++ got\n"
     "@@ -0,0 +1,1000 @@\n" +
         repeated("+\"\\n\"\n", 1000) +
         "\\ Diff cut short: the last 0 bytes of the expected text and the last 2 bytes of the "
         "actual text are left out\n"},
    {"by default 1 MiB of lines is shown",
     "",
     std::string((1 << 20) + 9, 'x') + "\n",
     {},
     "--- want\n"
     "+++ got\n"
     "@@ -0,0 +1 @@\n"
     "+\"" +
         std::string(1 << 20, 'x') +
         "\"\n"
         "\\ Diff cut short: the last 0 bytes of the expected text and the last 10 bytes of the "
         "actual text are left out\n"},
};

TEST(UnifiedDiff, CutShortAtItsLimitsSaysWhatItLeftOut) {
  for (const CutCase& c : kCutCases) {
    EXPECT_EQ(unified_diff(c.expected, c.actual, "want", "got", c.limits), c.diff) << c.what;
  }
}

}  // namespace
}  // namespace runner::text_diff
