// A line diff of two texts in the unified style, with every line quoted so
// that invisible differences show: for the failure messages of exact-output
// tests and for the golden checks' readable mismatch.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace runner::text_diff {

// How much of the texts a diff takes in, so that its time and memory stay
// within a small multiple of the texts' size whatever they hold.
struct DiffLimits {
  // Lines of each text compared, from the first line where they part (at
  // least 1): the diff finds the fewest changes among those.
  std::size_t compared_lines = 1000;
  // Bytes of the texts' lines shown, context lines included; the line that
  // would pass it is shown in part (whole characters).
  std::size_t shown_bytes = std::size_t{1} << 20;
};

// Empty when the texts are equal. Otherwise "--- <expected_label>" and
// "+++ <actual_label>", then hunks of the differing lines with three lines of
// context, each under an "@@ -<start>,<count> +<start>,<count> @@" header:
// " " before a line both texts hold, "-" before an expected line, "+" before
// an actual one. Each line is quoted as quoted_line() writes it (see
// runner/line_quoting.hpp), so that trailing blanks, line endings and
// invisible characters show; a last line without a line feed is followed by
// "\ No newline at end of file". A diff that reaches either limit ends
// where it does with "\ Diff cut short: the last <n> bytes of the expected
// text and the last <m> bytes of the actual text are left out".
std::string unified_diff(std::string_view expected, std::string_view actual,
                         std::string_view expected_label, std::string_view actual_label,
                         const DiffLimits& limits = {});

}  // namespace runner::text_diff
