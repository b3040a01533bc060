// The forms of numbers: the unsigned decimals that options and variables
// give, and what reports and the log file print (durations with fixed
// decimals, the shortest round-tripping decimal, the benchmark text).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runner/bencher.hpp"

namespace runner {

// Why a text is not an unsigned number.
enum class NumberError { Empty, InvalidDigit, TooLarge };

struct UnsignedNumber {
  std::uint64_t value = 0;
  std::optional<NumberError> error;  // set when the text was refused
};

// Reads an optional "+" and one or more decimal digits, nothing else (no
// blanks, no "-"), as a number of at most `max`.
UnsignedNumber parse_unsigned(std::string_view text, std::uint64_t max = UINT64_MAX);

// "cannot parse integer from empty string" and its two siblings.
std::string_view number_error_reason(NumberError error);

// Whole seconds plus nanoseconds over 1e9, in 64-bit floating point.
double duration_seconds(std::chrono::nanoseconds duration);

// The duration in seconds with exactly `decimals` digits after the point,
// without a unit: "0.731", "12.00".
std::string fixed_seconds(std::chrono::nanoseconds duration, int decimals);

// The shortest decimal that reads back as the same double, in positional
// notation (never an exponent), with no fractional part when whole: "0",
// "2", "1.5", "0.000123".
std::string shortest_decimal(double value);

// The shortest text that reads back as the same value of its own type, in
// positional notation or with an exponent, whichever is shorter: "0.1",
// "2", "1e+300", "-0", "inf", "nan". What assertion messages show.
std::string shortest_text(float value);
std::string shortest_text(double value);
std::string shortest_text(long double value);

// A non-negative number with thousands separators and two decimals:
// 1234567.891 gives "1,234,567.89", 5.5 gives "5.50".
std::string with_thousands(double value);

// "<median, right-aligned in 14> ns/iter (+/- <deviation>)[ = <n> MB/s]".
std::string bench_text(const BenchFigures& figures);

}  // namespace runner
