#include "runner/text.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace runner {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed sequence that starts at `at`, or the length
// of its maximal subpart as a negative number (at least 1) when it is
// ill-formed.
int sequence_length(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) return 1;
  int length = 0;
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
    return -1;
  }
  for (int k = 1; k < length; ++k) {
    const std::size_t i = at + static_cast<std::size_t>(k);
    if (i >= bytes.size()) return -k;
    const std::uint8_t lo = k == 1 ? second_lo : 0x80;
    const std::uint8_t hi = k == 1 ? second_hi : 0xBF;
    if (byte(i) < lo || byte(i) > hi) return -k;
  }
  return length;
}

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
    const int length = sequence_length(bytes, at);
    if (length > 0) {
      at += static_cast<std::size_t>(length);
      continue;
    }
    text.append(bytes.substr(run_start, at - run_start));
    text.append(kReplacement);
    at += static_cast<std::size_t>(-length);
    run_start = at;
  }
  text.append(bytes.substr(run_start));
  return text;
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    // Output is mostly ASCII, and a multi-byte sequence never holds an
    // ASCII byte: whole words of it are skipped at once.
    for (std::uint64_t word; at + 8 <= bytes.size(); at += 8) {
      std::memcpy(&word, bytes.data() + at, 8);
      if ((word & 0x8080808080808080U) != 0) break;
    }
    if (at >= bytes.size()) break;
    const int length = sequence_length(bytes, at);
    if (length < 0) return false;
    at += static_cast<std::size_t>(length);
  }
  return true;
}

}  // namespace runner
