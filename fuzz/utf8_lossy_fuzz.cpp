// Fuzzes the UTF-8 lossy decoder against a reference written from the
// definition: the output is valid UTF-8, valid input comes back unchanged,
// decoding is idempotent, and every invalid sequence becomes one U+FFFD per
// maximal subpart.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runner/text.hpp"

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool is_continuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The length a lead byte announces, 0 when it cannot lead.
std::size_t announced_length(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

// The code point of lead and continuation bytes, missing ones filled with
// the given payload bits (0x00 for the lowest completion, 0x3F for the
// highest).
std::uint32_t code_point(std::string_view bytes, std::size_t length, std::uint8_t fill) {
  const auto lead = static_cast<std::uint8_t>(bytes[0]);
  static constexpr std::uint8_t kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  std::uint32_t value = lead & kLeadMask[length];
  for (std::size_t k = 1; k < length; ++k) {
    const std::uint8_t payload =
        k < bytes.size() ? static_cast<std::uint8_t>(bytes[k]) & 0x3F : fill;
    value = value << 6 | payload;
  }
  return value;
}

// Whether some well-formed sequence of the announced length starts with the
// given bytes (all of them, when complete is set).
bool fits(std::string_view prefix, std::size_t length) {
  for (std::size_t k = 1; k < prefix.size(); ++k) {
    if (!is_continuation(static_cast<std::uint8_t>(prefix[k]))) return false;
  }
  static constexpr std::uint32_t kLowest[] = {0, 0, 0x80, 0x800, 0x10000};
  const std::uint32_t low = std::max(code_point(prefix, length, 0x00), kLowest[length]);
  const std::uint32_t high = std::min<std::uint32_t>(code_point(prefix, length, 0x3F), 0x10FFFF);
  if (low > high) return false;
  const bool only_surrogates = low >= 0xD800 && high <= 0xDFFF;
  return !only_surrogates;
}

std::string reference_decode(std::string_view bytes) {
  std::string text;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::string_view rest = bytes.substr(at);
    const std::size_t length = announced_length(static_cast<std::uint8_t>(rest[0]));
    if (length != 0 && rest.size() >= length && fits(rest.substr(0, length), length)) {
      text.append(rest.substr(0, length));
      at += length;
      continue;
    }
    // The maximal subpart: the longest start of a well-formed sequence, at
    // least the one bad byte. A start that fits has every shorter start fit too.
    std::size_t subpart = 1;
    for (std::size_t k = 2; length != 0 && k < length && k <= rest.size(); ++k) {
      if (fits(rest.substr(0, k), length)) subpart = k;
    }
    text.append(kReplacement);
    at += subpart;
  }
  return text;
}

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string decoded = runner::decode_utf8_lossy(input);
  const std::string expected = reference_decode(input);

  check(decoded == expected);
  check(runner::is_valid_utf8(decoded));
  check(runner::is_valid_utf8(input) == (expected == input));
  check(runner::decode_utf8_lossy(decoded) == decoded);
  check(decoded.size() <= 3 * input.size());
  return 0;
}
