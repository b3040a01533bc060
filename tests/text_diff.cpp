#include "tests/text_diff.hpp"

#include <algorithm>
#include <iterator>
#include <vector>

#include "tests/format_ranges.hpp"

namespace text_diff {
namespace {

constexpr std::size_t kContext = 3;

// Lines with their line feed, if any, so that a missing last one shows.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return lines;
}

bool in_range(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

// The length of the well-formed UTF-8 sequence of two to four bytes that
// starts at `at`, or 0 when none does.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) -> unsigned char {
    return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0;
  };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;   // the range of the second byte, which rules out
  unsigned char high = 0xBF;  // overlong forms, surrogates and code points past U+10FFFF
  if (in_range(lead, 0xC2, 0xDF)) {
    length = 2;
  } else if (in_range(lead, 0xE0, 0xEF)) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (in_range(lead, 0xF0, 0xF4)) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (!in_range(byte(1), low, high)) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!in_range(byte(i), 0x80, 0xBF)) return 0;
  }
  return length;
}

// The code point of the well-formed sequence of `length` bytes at `at`.
char32_t decode(std::string_view text, std::size_t at, std::size_t length) {
  static constexpr unsigned char kLeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
  auto code_point = static_cast<char32_t>(static_cast<unsigned char>(text[at]) & kLeadBits[length]);
  for (std::size_t i = 1; i < length; ++i) {
    code_point =
        (code_point << 6) | static_cast<char32_t>(static_cast<unsigned char>(text[at + i]) & 0x3F);
  }
  return code_point;
}

constexpr bool ascending_and_apart(const decltype(kFormatRanges)& ranges) {
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    if (ranges[i].first > ranges[i].last) return false;
    if (i > 0 && ranges[i - 1].last >= ranges[i].first) return false;
  }
  return true;
}
static_assert(ascending_and_apart(kFormatRanges), "the search below needs ordered ranges");

// Characters a console shows as nothing, or that move what follows: the
// controls (Cc), the format characters (Cf, among them the bidirectional
// overrides and isolates) and the line and paragraph separators.
bool invisible(char32_t code_point) {
  if (code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F)) return true;
  if (code_point == 0x2028 || code_point == 0x2029) return true;
  const auto after = std::upper_bound(
      kFormatRanges.begin(), kFormatRanges.end(), code_point,
      [](char32_t value, const CodePointRange& range) { return value < range.first; });
  return after != kFormatRanges.begin() && code_point <= std::prev(after)->last;
}

constexpr char kHexDigits[] = "0123456789abcdef";

void append_hex_escape(std::string& text, unsigned char byte) {
  text += "\\x";
  text += kHexDigits[byte >> 4];
  text += kHexDigits[byte & 0xF];
}

// "\u{<hex>}": lower-case digits without leading zeros.
void append_code_point_escape(std::string& text, char32_t code_point) {
  char digits[8];
  std::size_t count = 0;
  do {
    digits[count++] = kHexDigits[code_point & 0xF];
    code_point >>= 4;
  } while (code_point != 0);
  text += "\\u{";
  while (count > 0) text += digits[--count];
  text += '}';
}

std::string quoted(std::string_view line) {
  std::string text = "\"";
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    const auto byte = static_cast<unsigned char>(c);
    const std::size_t sequence = byte >= 0x80 ? utf8_sequence_length(line, i) : 0;
    if (c == '\n') {
      text += "\\n";
    } else if (c == '\t') {
      text += "\\t";
    } else if (c == '\r') {
      text += "\\r";
    } else if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else if (sequence > 0) {
      const char32_t code_point = decode(line, i, sequence);
      if (invisible(code_point)) {
        append_code_point_escape(text, code_point);
      } else {
        text += line.substr(i, sequence);
      }
      i += sequence - 1;
    } else if (byte < 0x20 || byte >= 0x7f) {
      // Control bytes, and bytes that are not part of a UTF-8 sequence.
      append_hex_escape(text, byte);
    } else {
      text += c;
    }
  }
  return text + "\"";
}

enum class Mark { Same, Removed, Added };

struct DiffLine {
  Mark mark;
  std::string_view line;
};

// The longest common subsequence of the lines between a common head and a
// common tail; a middle too large for that reads as all removed, then all
// added.
std::vector<DiffLine> line_diff(const std::vector<std::string_view>& expected,
                                const std::vector<std::string_view>& actual) {
  std::size_t head = 0;
  while (head < expected.size() && head < actual.size() && expected[head] == actual[head]) ++head;
  std::size_t tail = 0;
  while (tail < expected.size() - head && tail < actual.size() - head &&
         expected[expected.size() - 1 - tail] == actual[actual.size() - 1 - tail]) {
    ++tail;
  }
  const std::size_t rows = expected.size() - head - tail;
  const std::size_t columns = actual.size() - head - tail;
  const auto e = [&](std::size_t i) { return expected[head + i]; };
  const auto a = [&](std::size_t j) { return actual[head + j]; };

  constexpr std::size_t kMostCells = 4'000'000;
  const bool small = rows * columns <= kMostCells;
  std::vector<std::size_t> common(small ? (rows + 1) * (columns + 1) : 0, 0);
  const auto at = [&](std::size_t i, std::size_t j) -> std::size_t& {
    return common[i * (columns + 1) + j];
  };
  if (small) {
    for (std::size_t i = rows; i-- > 0;) {
      for (std::size_t j = columns; j-- > 0;) {
        at(i, j) = e(i) == a(j) ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
      }
    }
  }

  std::vector<DiffLine> diff;
  for (std::size_t k = 0; k < head; ++k) diff.push_back({Mark::Same, expected[k]});
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < rows || j < columns) {
    if (small && i < rows && j < columns && e(i) == a(j)) {
      diff.push_back({Mark::Same, e(i)});
      ++i;
      ++j;
    } else if (i < rows && (j == columns || !small || at(i + 1, j) >= at(i, j + 1))) {
      diff.push_back({Mark::Removed, e(i++)});
    } else {
      diff.push_back({Mark::Added, a(j++)});
    }
  }
  for (std::size_t k = expected.size() - tail; k < expected.size(); ++k) {
    diff.push_back({Mark::Same, expected[k]});
  }
  return diff;
}

// A run of diff lines shown together: [begin, end).
struct Hunk {
  std::size_t begin;
  std::size_t end;
};

// Each change with its context; changes whose contexts meet or overlap share
// a hunk.
std::vector<Hunk> hunks_of(const std::vector<DiffLine>& diff) {
  std::vector<Hunk> hunks;
  for (std::size_t k = 0; k < diff.size(); ++k) {
    if (diff[k].mark == Mark::Same) continue;
    const std::size_t begin = k >= kContext ? k - kContext : 0;
    const std::size_t end = std::min(diff.size(), k + kContext + 1);
    if (!hunks.empty() && begin <= hunks.back().end) {
      hunks.back().end = end;
    } else {
      hunks.push_back({begin, end});
    }
  }
  return hunks;
}

// "<start>,<count>", or "<start>" for one line; a range of no lines starts
// at the line before it.
std::string range_text(std::size_t lines_before, std::size_t count) {
  const std::size_t start = count == 0 ? lines_before : lines_before + 1;
  if (count == 1) return std::to_string(start);
  return std::to_string(start) + "," + std::to_string(count);
}

// Lines before a point of the diff, counted in each text.
struct LineCounts {
  std::size_t expected = 0;
  std::size_t actual = 0;

  void add(Mark mark) {
    if (mark != Mark::Added) ++expected;
    if (mark != Mark::Removed) ++actual;
  }
};

void append_hunk(std::string& text, const std::vector<DiffLine>& diff, const Hunk& hunk,
                 const LineCounts& before) {
  LineCounts within;
  for (std::size_t k = hunk.begin; k < hunk.end; ++k) within.add(diff[k].mark);
  text += "@@ -" + range_text(before.expected, within.expected) + " +" +
          range_text(before.actual, within.actual) + " @@\n";
  for (std::size_t k = hunk.begin; k < hunk.end; ++k) {
    text += diff[k].mark == Mark::Same ? ' ' : diff[k].mark == Mark::Removed ? '-' : '+';
    text += quoted(diff[k].line);
    text += '\n';
    if (diff[k].line.back() != '\n') text += "\\ No newline at end of file\n";
  }
}

}  // namespace

std::string unified_diff(std::string_view expected, std::string_view actual,
                         std::string_view expected_label, std::string_view actual_label) {
  if (expected == actual) return {};
  const std::vector<DiffLine> diff = line_diff(split_lines(expected), split_lines(actual));
  std::string text = "--- ";
  text += expected_label;
  text += "\n+++ ";
  text += actual_label;
  text += '\n';
  LineCounts before;
  std::size_t k = 0;
  for (const Hunk& hunk : hunks_of(diff)) {
    for (; k < hunk.begin; ++k) before.add(diff[k].mark);
    append_hunk(text, diff, hunk, before);
  }
  return text;
}

}  // namespace text_diff
