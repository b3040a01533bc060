// The text the capture benchmark prints: lines of 128 bytes, numbered so that
// no two neighbouring lines are alike, in as many lines as make the asked size.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace bench {

inline constexpr std::size_t kLineBytes = 128;
inline constexpr std::size_t kDefaultCaptureMiB = 256;

// The size to print in MiB: CAPTURE_BENCH_MIB when set (for quick trials),
// else 256 MiB.
inline std::size_t capture_mib() {
  const char* value = std::getenv("CAPTURE_BENCH_MIB");
  if (value == nullptr || *value == '\0') return kDefaultCaptureMiB;
  return static_cast<std::size_t>(std::strtoull(value, nullptr, 10));
}

inline std::size_t capture_lines() { return capture_mib() * 1024 * 1024 / kLineBytes; }

// Writes line `index` into `out` (kLineBytes bytes, the last a line feed):
// "captured line ", the index in twelve digits, ":", then letters that shift
// by one from each line to the next. Cheap, so that the benchmark times the
// printing rather than the making of the text.
inline void format_line(std::size_t index, char* out) {
  static constexpr char kPrefix[] = "captured line ";
  static constexpr std::size_t kPrefixBytes = sizeof kPrefix - 1;
  static constexpr std::size_t kDigits = 12;
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz"
      "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz";
  std::memcpy(out, kPrefix, kPrefixBytes);
  std::size_t rest = index;
  for (std::size_t i = kDigits; i > 0; --i) {
    out[kPrefixBytes + i - 1] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  }
  const std::size_t letters_at = kPrefixBytes + kDigits + 1;
  out[letters_at - 1] = ':';
  std::memcpy(out + letters_at, kLetters + index % 26, kLineBytes - 1 - letters_at);
  out[kLineBytes - 1] = '\n';
}

}  // namespace bench
