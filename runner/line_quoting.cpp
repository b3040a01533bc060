#include "runner/line_quoting.hpp"

#include <algorithm>
#include <iterator>

#include "runner/format_ranges.hpp"

namespace runner::text_diff {
namespace {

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

}  // namespace

std::string quoted_line(std::string_view line) {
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

std::size_t whole_characters(std::string_view line, std::size_t most) {
  if (most >= line.size()) return line.size();
  // Only a sequence that starts in the last three bytes before the cut can
  // cross it; its lead byte is the first byte going back that is not a
  // continuation byte.
  for (std::size_t back = 1; back <= 3 && back <= most; ++back) {
    const std::size_t start = most - back;
    const auto byte = static_cast<unsigned char>(line[start]);
    if ((byte & 0xC0) == 0x80) continue;
    const std::size_t length = byte >= 0x80 ? utf8_sequence_length(line, start) : 0;
    return start + length > most ? start : most;
  }
  return most;
}

}  // namespace runner::text_diff
