// A line diff of two texts in the unified style, with every line quoted so
// that invisible differences show: for the failure messages of exact-output
// tests and for the golden checks' readable mismatch.
#pragma once

#include <string>
#include <string_view>

namespace text_diff {

// Empty when the texts are equal. Otherwise "--- <expected_label>" and
// "+++ <actual_label>", then hunks of the differing lines with three lines of
// context, each under an "@@ -<start>,<count> +<start>,<count> @@" header:
// " " before a line both texts hold, "-" before an expected line, "+" before
// an actual one. Each line is quoted with its line feed written "\n", a
// carriage return "\r", a tab "\t", a quote "\"" and a backslash "\\",
// other control bytes and bytes that are not UTF-8 "\x<two hex digits>", and
// the other characters that a console shows as nothing or that move the text
// around them (controls, format characters such as the bidirectional ones,
// line and paragraph separators) "\u{<hex code point>}", so that trailing
// blanks, line endings and invisible differences show; a last line without a
// line feed is followed by "\ No newline at end of file".
std::string unified_diff(std::string_view expected, std::string_view actual,
                         std::string_view expected_label, std::string_view actual_label);

}  // namespace text_diff
