/*
 * Splits both texts into lines, pairs them up in one list of same, removed and added lines, and
 * prints only the parts of that list near a change. The lines stay views into the caller's two
 * texts from the split until quoting copies them out, so both texts must live through the call.
 */
#include "tests/e2e/text_diff.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace e2e {
namespace {

// Lines with their line feed, if any, so that a missing last one shows.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // The line feed counts as part of its line: "a\nb" gives "a\n" and "b", while "a\n" gives one
    // line with no empty one after it.
    const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return lines;
}

std::string quoted(std::string_view line) {
  std::string text = "\"";
  for (const char c : line) {
    // Where plain char is signed, a byte such as 0xC3 would be negative and pass the test for
    // control bytes below. As unsigned, bytes from 0x80 up are copied unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      text += "\\n";
    } else if (c == '\t') {
      text += "\\t";
    } else if (c == '\r') {
      text += "\\r";
    } else if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else if (byte < 0x20 || byte == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      text += escaped;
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
  // Subtracting the head keeps a line from being matched from both ends. With "a", "a" against
  // "a", the head takes one line and the tail must stay 0, or the row and column counts would
  // wrap.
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
  // Cell (i, j) holds the length of the longest common subsequence of the middle lines from i and
  // from j on. The extra last row and column stay 0, as nothing is left to match there.
  std::vector<std::size_t> common(small ? (rows + 1) * (columns + 1) : 0, 0);
  const auto at = [&](std::size_t i, std::size_t j) -> std::size_t& {
    return common[i * (columns + 1) + j];
  };
  if (small) {
    // Runs from the end because a cell reads its neighbours below, to the right and diagonally,
    // which must be filled first.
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
  // The tests for j == columns and for a missing table come before the table reads, which would
  // otherwise go out of range. On a tie the removal wins, so a changed line shows its "-" before
  // its "+".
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

}  // namespace

std::string describe_difference(std::string_view expected, std::string_view actual) {
  if (expected == actual) return {};
  const std::vector<DiffLine> diff = line_diff(split_lines(expected), split_lines(actual));
  constexpr std::size_t kContext = 2;
  std::vector<bool> shown(diff.size(), false);
  for (std::size_t k = 0; k < diff.size(); ++k) {
    if (diff[k].mark == Mark::Same) continue;
    // The index is unsigned, so k - 2 would wrap for a change in the first two lines.
    const std::size_t from = k >= kContext ? k - kContext : 0;
    const std::size_t to = std::min(diff.size(), k + kContext + 1);
    for (std::size_t m = from; m < to; ++m) shown[m] = true;
  }
  std::string text;
  // Remembers a run of hidden lines, so that the run prints one "..." however long it is.
  bool skipped = false;
  for (std::size_t k = 0; k < diff.size(); ++k) {
    if (!shown[k]) {
      skipped = true;
      continue;
    }
    if (skipped) text += "  ...\n";
    skipped = false;
    text += diff[k].mark == Mark::Same ? "  " : diff[k].mark == Mark::Removed ? "- " : "+ ";
    text += quoted(diff[k].line);
    text += '\n';
  }
  if (skipped) text += "  ...\n";
  return text;
}

}  // namespace e2e
