#include "runner/text_diff.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "runner/line_quoting.hpp"

namespace runner::text_diff {
namespace {

constexpr std::size_t kContext = 3;

// The length of the line that starts `text`, with its line feed if any, so
// that a missing last one shows.
std::size_t first_line_length(std::string_view text) {
  const std::size_t end = text.find('\n');
  return end == std::string_view::npos ? text.size() : end + 1;
}

// At most `most` lines from the start of `text`.
std::vector<std::string_view> first_lines(std::string_view text, std::size_t most) {
  std::vector<std::string_view> lines;
  while (!text.empty() && lines.size() < most) {
    lines.push_back(text.substr(0, first_line_length(text)));
    text.remove_prefix(lines.back().size());
  }
  return lines;
}

// The common start of the texts, up to the start of the line where they
// part: whole lines, the same in both.
std::size_t common_head(std::string_view expected, std::string_view actual) {
  const auto parted = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
  const auto common = static_cast<std::size_t>(parted.first - expected.begin());
  const std::size_t line_feed = expected.substr(0, common).rfind('\n');
  return line_feed == std::string_view::npos ? 0 : line_feed + 1;
}

// The common end of the texts after `head`, from the first point in it where
// a line starts in both: whole lines, the same in both.
std::size_t common_tail(std::string_view expected, std::string_view actual, std::size_t head) {
  const std::string_view e = expected.substr(head);
  const std::string_view a = actual.substr(head);
  const auto parted = std::mismatch(e.rbegin(), e.rend(), a.rbegin(), a.rend());
  const auto common = static_cast<std::size_t>(parted.first - e.rbegin());
  const auto starts_line = [common](std::string_view text) {
    const std::size_t at = text.size() - common;
    return at == 0 || text[at - 1] == '\n';
  };
  if (starts_line(e) && starts_line(a)) return common;
  const std::size_t line_feed = e.substr(e.size() - common).find('\n');
  return line_feed == std::string_view::npos ? 0 : common - line_feed - 1;
}

// Each line as a number, equal lines alike, so that comparing two lines
// costs the same however long they are: a line's bytes are read here to hash
// it, and once more to confirm that it matches an earlier line.
std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>> numbered(
    const std::vector<std::string_view>& expected, const std::vector<std::string_view>& actual) {
  std::unordered_map<std::string_view, std::uint32_t> numbers;
  const auto number_all = [&numbers](const std::vector<std::string_view>& lines) {
    std::vector<std::uint32_t> result;
    result.reserve(lines.size());
    for (const std::string_view line : lines) {
      result.push_back(
          numbers.try_emplace(line, static_cast<std::uint32_t>(numbers.size())).first->second);
    }
    return result;
  };
  auto e = number_all(expected);
  auto a = number_all(actual);
  return {std::move(e), std::move(a)};
}

enum class Mark { Same, Removed, Added };

// The longest common subsequence of two runs of numbered lines, as the
// marks that walk both: Same takes a line of each, Removed one of
// `expected`, Added one of `actual`.
std::vector<Mark> line_marks(const std::vector<std::uint32_t>& expected,
                             const std::vector<std::uint32_t>& actual) {
  const std::size_t rows = expected.size();
  const std::size_t columns = actual.size();
  // common(i, j): the length of the longest common subsequence of the
  // lines from i and from j on.
  std::vector<std::uint32_t> common((rows + 1) * (columns + 1), 0);
  const auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& {
    return common[i * (columns + 1) + j];
  };
  for (std::size_t i = rows; i-- > 0;) {
    for (std::size_t j = columns; j-- > 0;) {
      at(i, j) =
          expected[i] == actual[j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    }
  }
  std::vector<Mark> marks;
  marks.reserve(rows + columns);
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < rows || j < columns) {
    if (i < rows && j < columns && expected[i] == actual[j]) {
      marks.push_back(Mark::Same);
      ++i;
      ++j;
    } else if (i < rows && (j == columns || at(i + 1, j) >= at(i, j + 1))) {
      marks.push_back(Mark::Removed);
      ++i;
    } else {
      marks.push_back(Mark::Added);
      ++j;
    }
  }
  return marks;
}

// A point of the diff in each text, as byte offsets.
struct Offsets {
  std::size_t expected = 0;
  std::size_t actual = 0;
};

// One line of the diff and where it starts in each text (for a line of one
// text only, the other text's position at that point).
struct DiffLine {
  Mark mark;
  std::string_view line;
  Offsets at;
};

// The diff of the part of the texts that it takes in, with no more than
// the context of the common start and end around it.
struct LineDiff {
  std::vector<DiffLine> lines;
  // Lines of each text before the first one of `lines`.
  std::size_t lines_before = 0;
  // Where the diff stops when a text has more lines after the common start
  // than it compares.
  std::optional<Offsets> cut_at;
};

// The start of the last `count` lines before `end`, a line's start.
std::size_t lines_back(std::string_view text, std::size_t end, std::size_t count) {
  for (std::size_t n = 0; n < count && end > 0; ++n) {
    const std::size_t line_feed = text.substr(0, end - 1).rfind('\n');
    end = line_feed == std::string_view::npos ? 0 : line_feed + 1;
  }
  return end;
}

// Up to `count` lines that both texts hold, from `at` in each, within the
// expected text's first `end` bytes.
void append_same_lines(std::vector<DiffLine>& lines, std::string_view expected, Offsets at,
                       std::size_t end, std::size_t count) {
  for (std::size_t n = 0; n < count && at.expected < end; ++n) {
    const std::string_view rest = expected.substr(at.expected);
    const std::string_view line = rest.substr(0, first_line_length(rest));
    lines.push_back({Mark::Same, line, at});
    at.expected += line.size();
    at.actual += line.size();
  }
}

// The changes between two runs of lines that start at `at`; returns where
// they end.
Offsets append_changes(std::vector<DiffLine>& lines, const std::vector<std::string_view>& expected,
                       const std::vector<std::string_view>& actual, Offsets at) {
  const auto [expected_numbers, actual_numbers] = numbered(expected, actual);
  std::size_t i = 0;
  std::size_t j = 0;
  for (const Mark mark : line_marks(expected_numbers, actual_numbers)) {
    lines.push_back({mark, mark == Mark::Added ? actual[j] : expected[i], at});
    if (mark != Mark::Added) at.expected += expected[i++].size();
    if (mark != Mark::Removed) at.actual += actual[j++].size();
  }
  return at;
}

LineDiff line_diff(std::string_view expected, std::string_view actual, std::size_t compared_lines) {
  const std::size_t head = common_head(expected, actual);
  const std::size_t tail = common_tail(expected, actual, head);
  const std::string_view expected_middle = expected.substr(head, expected.size() - head - tail);
  const std::string_view actual_middle = actual.substr(head, actual.size() - head - tail);

  LineDiff diff;
  const std::size_t context_start = lines_back(expected, head, kContext);
  diff.lines_before = static_cast<std::size_t>(std::count(
      expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(context_start), '\n'));
  append_same_lines(diff.lines, expected, {context_start, context_start}, head, kContext);
  const Offsets end = append_changes(diff.lines, first_lines(expected_middle, compared_lines),
                                     first_lines(actual_middle, compared_lines), {head, head});
  if (end.expected < expected.size() - tail || end.actual < actual.size() - tail) {
    diff.cut_at = end;
  } else {
    append_same_lines(diff.lines, expected, end, expected.size(), kContext);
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

// A line of a hunk, whole or (when the diff is cut short in it) its start.
void append_line(std::string& text, Mark mark, std::string_view line, bool whole) {
  text += mark == Mark::Same ? ' ' : mark == Mark::Removed ? '-' : '+';
  text += quoted_line(line);
  text += '\n';
  if (whole && line.back() != '\n') text += "\\ No newline at end of file\n";
}

// Writes the hunks until the bytes of the texts' lines shown would pass
// `shown_bytes`: the line that passes it is shown in part, and the diff stops
// there. Returns where it stopped in each text when it did.
std::optional<Offsets> append_hunks(std::string& text, const LineDiff& diff,
                                    std::size_t shown_bytes) {
  const std::vector<DiffLine>& lines = diff.lines;
  LineCounts before{diff.lines_before, diff.lines_before};
  std::size_t budget = shown_bytes;
  std::size_t k = 0;
  for (const Hunk& hunk : hunks_of(lines)) {
    for (; k < hunk.begin; ++k) before.add(lines[k].mark);
    std::size_t end = hunk.begin;
    for (; end < hunk.end && lines[end].line.size() <= budget; ++end) {
      budget -= lines[end].line.size();
    }
    const std::size_t part = end < hunk.end ? whole_characters(lines[end].line, budget) : 0;
    const std::size_t shown_end = part > 0 ? end + 1 : end;
    if (shown_end > hunk.begin) {
      LineCounts within;
      for (std::size_t n = hunk.begin; n < shown_end; ++n) within.add(lines[n].mark);
      text += "@@ -" + range_text(before.expected, within.expected) + " +" +
              range_text(before.actual, within.actual) + " @@\n";
    }
    for (; k < end; ++k) {
      before.add(lines[k].mark);
      append_line(text, lines[k].mark, lines[k].line, true);
    }
    if (end == hunk.end) continue;
    const DiffLine& cut = lines[end];
    if (part > 0) append_line(text, cut.mark, cut.line.substr(0, part), false);
    return Offsets{cut.at.expected + (cut.mark != Mark::Added ? part : 0),
                   cut.at.actual + (cut.mark != Mark::Removed ? part : 0)};
  }
  return std::nullopt;
}

}  // namespace

std::string unified_diff(std::string_view expected, std::string_view actual,
                         std::string_view expected_label, std::string_view actual_label,
                         const DiffLimits& limits) {
  if (expected == actual) return {};
  const LineDiff diff =
      line_diff(expected, actual, std::max<std::size_t>(limits.compared_lines, 1));
  std::string text = "--- ";
  text += expected_label;
  text += "\n+++ ";
  text += actual_label;
  text += '\n';
  std::optional<Offsets> stopped = append_hunks(text, diff, limits.shown_bytes);
  if (!stopped) stopped = diff.cut_at;
  if (stopped) {
    text += "\\ Diff cut short: the last " + std::to_string(expected.size() - stopped->expected) +
            " bytes of the expected text and the last " +
            std::to_string(actual.size() - stopped->actual) +
            " bytes of the actual text are left out\n";
  }
  return text;
}

}  // namespace runner::text_diff
