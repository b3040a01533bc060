/*
 * Checks, repairs, trims and quotes text held as UTF-8 bytes. One classifier measures the sequence
 * at a position, and both the validity check and the lossy decoding step through the bytes by its
 * result. The code point reader does no checking and relies on valid input, which is why quoting
 * decodes first. The ASCII tests gather all bytes with OR and look at the high bits once at the
 * end.
 */
#include "runner/text.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>

namespace runner {
namespace {

// U+FFFD, the replacement character, in UTF-8.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

// Returns the length of a valid sequence, or minus the number of bytes that form its broken start.
// For E2 82 41 the lead asks for three bytes, 82 fits and 41 does not, so the result is -2 and the
// 41 is left to be read on its own. `at` must lie inside `bytes`.
int utf8_sequence_length(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) return 1;
  int length = 0;
  // Only the second byte ever has a narrower range than 80 to BF; the lead decides it below.
  std::uint8_t second_lo = 0x80;
  std::uint8_t second_hi = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) second_lo = 0xA0;  // overlong
    if (lead == 0xED) second_hi = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_lo = 0x90;  // overlong
    if (lead == 0xF4) second_hi = 0x8F;  // above U+10FFFF
  } else {
    // A stray continuation byte, C0, C1 or anything above F4 can never begin a sequence.
    return -1;
  }
  for (int k = 1; k < length; ++k) {
    const std::size_t i = at + static_cast<std::size_t>(k);
    // Text that ends within a sequence counts as broken, with the k bytes present as its length.
    if (i >= bytes.size()) return -k;
    const std::uint8_t lo = k == 1 ? second_lo : 0x80;
    const std::uint8_t hi = k == 1 ? second_hi : 0xBF;
    if (byte(i) < lo || byte(i) > hi) return -k;
  }
  return length;
}

namespace {

// Characters shown escaped: controls, invisible formatting characters,
// line and paragraph separators, private use and noncharacters.
bool is_printable(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  if (c == 0xAD || c == 0x61C || c == 0x180E || c == 0xFEFF) return false;
  if ((c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
      (c >= 0x2060 && c <= 0x206F)) {
    return false;
  }
  if ((c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000) return false;
  // The mask finds the last two code points of each plane, such as U+FFFE and U+1FFFF.
  if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE) return false;
  if ((c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0xE0000 && c <= 0xE007F)) return false;
  return true;
}

bool is_continuation(char byte) { return (static_cast<std::uint8_t>(byte) & 0xC0) == 0x80; }

}  // namespace

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t run_start = 0;
  std::size_t at = 0;
  while (at < bytes.size()) {
    // ASCII runs are the common case: skip them without classifying.
    if (static_cast<std::uint8_t>(bytes[at]) < 0x80) {
      ++at;
      continue;
    }
    const int length = utf8_sequence_length(bytes, at);
    if (length > 0) {
      at += static_cast<std::size_t>(length);
      continue;
    }
    // Copies the valid run before the bad bytes in one go; `run_start` then moves past them. Each
    // broken start becomes one replacement character, however many bytes it had.
    text.append(bytes.substr(run_start, at - run_start));
    text.append(kReplacement);
    at += static_cast<std::size_t>(-length);
    run_start = at;
  }
  text.append(bytes.substr(run_start));
  return text;
}

bool is_ascii(std::string_view bytes) {
  // No early way out: the loop stays simple enough for the compiler to
  // widen, and the texts asked about are lines or are read whole anyway.
  std::uint64_t seen = 0;
  std::size_t at = 0;
  for (std::uint64_t words[2]; at + sizeof words <= bytes.size(); at += sizeof words) {
    std::memcpy(words, bytes.data() + at, sizeof words);
    seen |= words[0] | words[1];
  }
  for (; at < bytes.size(); ++at) seen |= static_cast<std::uint8_t>(bytes[at]);
  // The mask picks the top bit of each byte, which ASCII never sets. Bytes from the tail loop land
  // in the lowest byte of `seen` and are covered too.
  return (seen & 0x8080808080808080U) == 0;
}

bool copy_telling_ascii(char* to, std::string_view bytes) noexcept {
  // Sixteen bytes at a time in the compiler's vector type: SSE2 on x86-64,
  // word operations where there is none.
  using Block = std::uint8_t __attribute__((vector_size(16)));
  Block seen{};
  std::size_t at = 0;
  for (Block block; at + sizeof block <= bytes.size(); at += sizeof block) {
    // memcpy lets the block be read from an address of any alignment.
    std::memcpy(&block, bytes.data() + at, sizeof block);
    std::memcpy(to + at, &block, sizeof block);
    seen |= block;
  }
  std::uint64_t rest = 0;
  for (; at < bytes.size(); ++at) {
    rest |= static_cast<std::uint8_t>(bytes[at]);
    to[at] = bytes[at];
  }
  std::uint64_t halves[2];
  std::memcpy(halves, &seen, sizeof halves);
  return ((halves[0] | halves[1] | rest) & 0x8080808080808080U) == 0;
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    // Output is mostly ASCII, and a multi-byte sequence never holds an
    // ASCII byte: whole words of it are skipped at once.
    for (std::uint64_t word; at + 8 <= bytes.size(); at += 8) {
      std::memcpy(&word, bytes.data() + at, 8);
      // Stops at the start of the word, still on a sequence boundary. ASCII bytes ahead of the
      // first high one are then taken singly, as sequences of length 1.
      if ((word & 0x8080808080808080U) != 0) break;
    }
    if (at >= bytes.size()) break;
    const int length = utf8_sequence_length(bytes, at);
    if (length < 0) return false;
    at += static_cast<std::size_t>(length);
  }
  return true;
}

// Needs valid UTF-8 and `at` inside it, and moves `at` past the character. For E2 82 AC the length
// is 3, the lead keeps its low four bits (2), and adding six bits twice gives 0x82, then 0x20AC.
char32_t next_code_point(std::string_view utf8, std::size_t& at) {
  const auto lead = static_cast<std::uint8_t>(utf8[at]);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  char32_t point = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    point = (point << 6) | (static_cast<std::uint8_t>(utf8[at + i]) & 0x3F);
  }
  at += length;
  return point;
}

bool is_white_space(char32_t point) {
  return (point >= 0x09 && point <= 0x0D) || point == 0x20 || point == 0x85 || point == 0xA0 ||
         point == 0x1680 || (point >= 0x2000 && point <= 0x200A) || point == 0x2028 ||
         point == 0x2029 || point == 0x202F || point == 0x205F || point == 0x3000;
}

std::string_view trim_white_space(std::string_view utf8) {
  while (!utf8.empty()) {
    std::size_t after = 0;
    if (!is_white_space(next_code_point(utf8, after))) break;
    utf8.remove_prefix(after);
  }
  while (!utf8.empty()) {
    // Steps back over continuation bytes to the lead of the last character, so a multi-byte space
    // such as U+3000 is removed whole.
    std::size_t start = utf8.size() - 1;
    while (start > 0 && is_continuation(utf8[start])) --start;
    std::size_t at = start;
    if (!is_white_space(next_code_point(utf8, at))) break;
    utf8.remove_suffix(utf8.size() - start);
  }
  return utf8;
}

std::string quoted_text(std::string_view raw) {
  // Makes the bytes valid first, as next_code_point below requires.
  const std::string text = decode_utf8_lossy(raw);
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '"';
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t begin = at;
    const char32_t c = next_code_point(text, at);
    switch (c) {
      case '"': quoted += "\\\""; continue;
      case '\\': quoted += "\\\\"; continue;
      case '\n': quoted += "\\n"; continue;
      case '\r': quoted += "\\r"; continue;
      case '\t': quoted += "\\t"; continue;
      case '\0': quoted += "\\0"; continue;
      default: break;
    }
    if (is_printable(c)) {
      quoted.append(text, begin, at - begin);
      continue;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    char digits[8];
    int count = 0;
    char32_t rest = c;
    do {
      digits[count++] = kHex[rest & 0xF];
      rest >>= 4;
    } while (rest != 0);
    quoted += "\\u{";
    while (count > 0) quoted += digits[--count];
    quoted += '}';
  }
  quoted += '"';
  return quoted;
}

std::string with_native_separators(std::string_view path) {
  constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);
  std::string text(path);
  for (char& c : text) {
    if (c == '/') c = kSeparator;
  }
  return text;
}

}  // namespace runner
