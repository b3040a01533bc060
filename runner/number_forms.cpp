/*
 * Converts between numbers and text: it parses bounded unsigned decimals and prints durations,
 * floating-point values and benchmark lines. The functions share no state, so each result depends
 * on the arguments alone. Fixed decimals go through snprintf and shortest round-tripping digits
 * through std::to_chars. The benchmark line formats both of its figures with the thousands form,
 * and fixed seconds build on the floating-point seconds.
 */
#include "runner/number_forms.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace runner {

UnsignedNumber parse_unsigned(std::string_view text, std::uint64_t max) {
  if (text.empty()) return {0, NumberError::Empty};
  std::string_view digits = text;
  if (digits.front() == '+') digits.remove_prefix(1);
  // A lone sign is no number; a "-" is never a digit.
  if (digits.empty()) return {0, NumberError::InvalidDigit};
  // All characters are checked before any value is built, so a long text with a stray letter is
  // InvalidDigit and not TooLarge.
  for (const char c : digits) {
    if (c < '0' || c > '9') return {0, NumberError::InvalidDigit};
  }
  std::uint64_t value = 0;
  for (const char c : digits) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so value cannot wrap. The digit > max test comes first because
    // max - digit would wrap otherwise. With max 255 and value 25, digit 5 passes (250 / 10 = 25)
    // and digit 6 is refused (249 / 10 = 24).
    if (digit > max || value > (max - digit) / 10) return {0, NumberError::TooLarge};
    value = value * 10 + digit;
  }
  return {value, std::nullopt};
}

std::string_view number_error_reason(NumberError error) {
  switch (error) {
    case NumberError::Empty: return "cannot parse integer from empty string";
    case NumberError::InvalidDigit: return "invalid digit found in string";
    case NumberError::TooLarge: break;
  }
  return "number too large to fit in target type";
}

double duration_seconds(std::chrono::nanoseconds duration) {
  const auto count = duration.count();
  // Quotient and remainder carry the same sign, so negative durations add up too: -1.5 s gives -1
  // and -500,000,000.
  const auto whole = count / 1'000'000'000;
  const auto nanos = count % 1'000'000'000;
  return static_cast<double>(whole) + static_cast<double>(nanos) / 1e9;
}

std::string fixed_seconds(std::chrono::nanoseconds duration, int decimals) {
  char buffer[64];
  const int length =
      std::snprintf(buffer, sizeof buffer, "%.*f", decimals, duration_seconds(duration));
  return std::string(buffer, static_cast<std::size_t>(length));
}

std::string shortest_decimal(double value) {
  // Fixed form with no precision gives the shortest round-tripping digits
  // without an exponent; a double's fixed form fits in 400 bytes.
  char buffer[400];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (error != std::errc{}) return "0";  // unreachable: the buffer always suffices
  return std::string(buffer, end);
}

namespace {

// Instantiated per type, because widening a float to double first would print 0.1f with the extra
// digits of the double.
template <class Floating>
std::string shortest_of(Floating value) {
  // The longest shortest form of a long double, with a sign, a point and an
  // exponent, is under 64 characters.
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc{}) return "?";  // unreachable: the buffer always suffices
  return std::string(buffer, end);
}

}  // namespace

std::string shortest_text(float value) { return shortest_of(value); }

std::string shortest_text(double value) { return shortest_of(value); }

std::string shortest_text(long double value) { return shortest_of(value); }

std::string with_thousands(double value) {
  std::string text;
  bool started = false;
  for (const int power : {9, 6, 3, 0}) {
    const double base = std::pow(10.0, power);
    // Leading empty groups are skipped, but the last group is printed even for zero. Once started,
    // groups are zero-padded: 1005.5 gives "1," and then "005.50".
    if (power == 0 || started || value / base >= 1.0) {
      char group[64];
      if (power > 0) {
        const auto whole = static_cast<unsigned long long>(value / base);
        std::snprintf(group, sizeof group, started ? "%03llu," : "%llu,", whole);
      } else {
        std::snprintf(group, sizeof group, started ? "%06.2f" : "%.2f", value);
      }
      text += group;
      started = true;
    }
    value = std::fmod(value, base);
  }
  return text;
}

std::string bench_text(const BenchFigures& figures) {
  const std::string median = with_thousands(figures.median);
  std::string text;
  // The guard keeps the unsigned subtraction from wrapping; a median of 14 or more characters is
  // printed whole, without padding.
  if (median.size() < 14) text.assign(14 - median.size(), ' ');
  text += median;
  text += " ns/iter (+/- ";
  text += with_thousands(figures.deviation);
  text += ')';
  if (figures.mb_per_second != 0) {
    text += " = " + std::to_string(figures.mb_per_second) + " MB/s";
  }
  return text;
}

}  // namespace runner
