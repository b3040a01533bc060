#include "runner/number_forms.hpp"

#include <gtest/gtest.h>

namespace runner {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

TEST(NumberForms, FixedSeconds) {
  EXPECT_EQ(fixed_seconds(milliseconds(731), 3), "0.731");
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
  EXPECT_EQ(shortest_decimal(1e21), "1000000000000000000000");
  EXPECT_EQ(shortest_decimal(5e-7), "0.0000005");
  EXPECT_EQ(shortest_decimal(duration_seconds(std::chrono::microseconds(1500))), "0.0015");
  EXPECT_EQ(shortest_decimal(duration_seconds(milliseconds(250))), "0.25");
  EXPECT_EQ(shortest_decimal(duration_seconds(std::chrono::seconds(2))), "2");
}

TEST(NumberForms, Thousands) {
  EXPECT_EQ(with_thousands(1234567.891), "1,234,567.89");
  EXPECT_EQ(with_thousands(1005.5), "1,005.50");
  EXPECT_EQ(with_thousands(5.5), "5.50");
  EXPECT_EQ(with_thousands(0.0), "0.00");
  EXPECT_EQ(with_thousands(1000000.0), "1,000,000.00");
  EXPECT_EQ(with_thousands(2500000000.25), "2,500,000,000.25");
}

TEST(NumberForms, BenchText) {
  EXPECT_EQ(bench_text({1234567.891, 1005.5, 0, 0}), "  1,234,567.89 ns/iter (+/- 1,005.50)");
  EXPECT_EQ(bench_text({5.5, 0.25, 120, 0}), "          5.50 ns/iter (+/- 0.25) = 120 MB/s");
  EXPECT_EQ(bench_text({123456789012.0, 1.0, 0, 0}), "123,456,789,012.00 ns/iter (+/- 1.00)");
}

}  // namespace
}  // namespace runner
