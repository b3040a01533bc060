/*
 * Checks the printed number forms and the unsigned parser against exact texts and values. The
 * printing tests make one direct call per expectation, while the parser cases sit in a constant
 * table that a single loop walks. No test changes shared state, so their order does not matter.
 */
#include "runner/number_forms.hpp"

#include <gtest/gtest.h>

#include <vector>

#include <string>

#include <optional>

#include <cstdint>

namespace runner {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

TEST(NumberForms, FixedSeconds) {
  EXPECT_EQ(fixed_seconds(milliseconds(731), 3), "0.731");
  // The requested decimals stay even when they are all zeros.
  EXPECT_EQ(fixed_seconds(std::chrono::seconds(12), 3), "12.000");
  EXPECT_EQ(fixed_seconds(milliseconds(2530), 2), "2.53");
  EXPECT_EQ(fixed_seconds(milliseconds(1500), 3), "1.500");
  EXPECT_EQ(fixed_seconds(nanoseconds(0), 2), "0.00");
}

TEST(NumberForms, ShortestDecimalRoundTripsWithoutExponent) {
  EXPECT_EQ(shortest_decimal(0.0), "0");
  EXPECT_EQ(shortest_decimal(2.0), "2");
  EXPECT_EQ(shortest_decimal(1.5), "1.5");
  EXPECT_EQ(shortest_decimal(0.000123), "0.000123");
  EXPECT_EQ(shortest_decimal(0.1), "0.1");
  // This value and the next are of sizes for which a general format would pick an exponent; here
  // the zeros must be written out.
  EXPECT_EQ(shortest_decimal(1e21), "1000000000000000000000");
  EXPECT_EQ(shortest_decimal(5e-7), "0.0000005");
  // Runs both steps together: 0 whole seconds plus 1,500,000 / 1e9.
  EXPECT_EQ(shortest_decimal(duration_seconds(std::chrono::microseconds(1500))), "0.0015");
  EXPECT_EQ(shortest_decimal(duration_seconds(milliseconds(250))), "0.25");
  EXPECT_EQ(shortest_decimal(duration_seconds(std::chrono::seconds(2))), "2");
}

TEST(NumberForms, Thousands) {
  EXPECT_EQ(with_thousands(1234567.891), "1,234,567.89");
  EXPECT_EQ(with_thousands(1005.5), "1,005.50");
  EXPECT_EQ(with_thousands(5.5), "5.50");
  EXPECT_EQ(with_thousands(0.0), "0.00");
  // Groups after the first must appear as "000" even though nothing is left of the value.
  EXPECT_EQ(with_thousands(1000000.0), "1,000,000.00");
  EXPECT_EQ(with_thousands(2500000000.25), "2,500,000,000.25");
}

TEST(NumberForms, BenchText) {
  // The median takes 12 characters, so two blanks fill the 14. In the next case "5.50" gets ten,
  // and in the last 18 characters overflow the column and get none.
  EXPECT_EQ(bench_text({1234567.891, 1005.5, 0, 0}), "  1,234,567.89 ns/iter (+/- 1,005.50)");
  EXPECT_EQ(bench_text({5.5, 0.25, 120, 0}), "          5.50 ns/iter (+/- 0.25) = 120 MB/s");
  EXPECT_EQ(bench_text({123456789012.0, 1.0, 0, 0}), "123,456,789,012.00 ns/iter (+/- 1.00)");
}

// A refused text is expected to give value 0 along with its error.
struct NumberCase {
  std::string text;
  std::uint64_t max;
  std::uint64_t value;
  std::optional<NumberError> error;
};

// The rows ending in 615 and 616 straddle the 64-bit limit, and "3" with max 2 reaches the check
// of a digit that is itself above max. Leading zeros do not count towards overflow. The text with
// a NUL is built with an explicit length, since the NUL would otherwise end it.
const std::vector<NumberCase> kNumberCases = {
    {"0", UINT64_MAX, 0, std::nullopt},
    {"+4", UINT64_MAX, 4, std::nullopt},
    {"0000000000000000000000000000042", UINT64_MAX, 42, std::nullopt},
    {"18446744073709551615", UINT64_MAX, UINT64_MAX, std::nullopt},
    {"18446744073709551616", UINT64_MAX, 0, NumberError::TooLarge},
    {"99999999999999999999", UINT64_MAX, 0, NumberError::TooLarge},
    {"255", 255, 255, std::nullopt},
    {"256", 255, 0, NumberError::TooLarge},
    {"3", 2, 0, NumberError::TooLarge},
    {"", UINT64_MAX, 0, NumberError::Empty},
    {"+", UINT64_MAX, 0, NumberError::InvalidDigit},
    {"-", UINT64_MAX, 0, NumberError::InvalidDigit},
    {"-0", UINT64_MAX, 0, NumberError::InvalidDigit},
    {"++1", UINT64_MAX, 0, NumberError::InvalidDigit},
    {" 1", UINT64_MAX, 0, NumberError::InvalidDigit},
    {"1 ", UINT64_MAX, 0, NumberError::InvalidDigit},
    {"1_000", UINT64_MAX, 0, NumberError::InvalidDigit},
    {"0x10", UINT64_MAX, 0, NumberError::InvalidDigit},
    {"\xef\xbc\x91", UINT64_MAX, 0, NumberError::InvalidDigit},  // a full-width digit one
    {std::string("1\0", 2), UINT64_MAX, 0, NumberError::InvalidDigit},
    // Not a number at all, however long.
    {"999999999999999999999999x", UINT64_MAX, 0, NumberError::InvalidDigit},
};

TEST(ParseUnsigned, ReadsDigitsWithinTheTarget) {
  for (const NumberCase& c : kNumberCases) {
    // Names the row in a failure message; the EXPECT checks let the later rows run regardless.
    SCOPED_TRACE("text \"" + c.text + "\"");
    const UnsignedNumber number = parse_unsigned(c.text, c.max);
    EXPECT_EQ(number.error, c.error);
    EXPECT_EQ(number.value, c.value);
  }
}

TEST(ParseUnsigned, ReasonTexts) {
  EXPECT_EQ(number_error_reason(NumberError::Empty), "cannot parse integer from empty string");
  EXPECT_EQ(number_error_reason(NumberError::InvalidDigit), "invalid digit found in string");
  EXPECT_EQ(number_error_reason(NumberError::TooLarge), "number too large to fit in target type");
}

}  // namespace
}  // namespace runner
