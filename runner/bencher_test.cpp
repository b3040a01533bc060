/*
 * Checks both modes of Bencher with counting routines, then the statistics on hand-made samples.
 * The measuring test relies on real time, so it checks lower bounds, while the statistics tests
 * use fixed inputs with known results.
 */
#include "runner/bencher.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "runner/bench_statistics.hpp"
#include "runner/outcome.hpp"

namespace runner {
namespace {

TEST(Bencher, OnceRunsTheRoutineOnceAndMeasuresNothing) {
  Bencher bencher(Bencher::Mode::Once);
  int runs = 0;
  bencher.iter([&runs] { ++runs; });
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(bencher.samples().empty());
  // Without samples, summarize_samples returns its default figures before it computes a
  // percentile.
  const BenchFigures figures = bench_figures(bencher);
  EXPECT_EQ(figures.median, 0);
  EXPECT_EQ(figures.mb_per_second, 0u);
}

TEST(Bencher, MeasureTakesManySamples) {
  Bencher bencher(Bencher::Mode::Measure);
  long runs = 0;
  bencher.iter([&runs] { return ++runs; });
  // A routine this cheap reaches 50 samples long before the 3 s limit, which could otherwise end
  // sampling earlier.
  EXPECT_GE(bencher.samples().size(), 50u);
  // The estimate plus at least one iteration per sample.
  EXPECT_GT(runs, static_cast<long>(bencher.samples().size()));
}

TEST(SummarizeSamples, GivesMedianSpreadSumAndThroughput) {
  const BenchFigures odd = summarize_samples({30, 10, 20}, 0);
  EXPECT_EQ(odd.median, 20);
  EXPECT_EQ(odd.deviation, 20);
  EXPECT_EQ(odd.sum, 60);
  EXPECT_EQ(odd.mb_per_second, 0u);

  // The input is unsorted on purpose. Sorted, the median's rank is 1.5, halfway between 2 and 3,
  // and the deviation is the range, 4 - 1.
  const BenchFigures even = summarize_samples({4, 1, 3, 2}, 1000);
  EXPECT_EQ(even.median, 2.5);
  EXPECT_EQ(even.deviation, 3);
  // 1000 bytes in 2 ns (the median, whole nanoseconds): 500 bytes per ns.
  EXPECT_EQ(even.mb_per_second, 500'000u);

  // Below a nanosecond per iteration counts as one.
  EXPECT_EQ(summarize_samples({0.25}, 7).mb_per_second, 7'000u);
  EXPECT_EQ(summarize_samples({}, 7).mb_per_second, 0u);
}

TEST(Winsorize, ClampsTheTails) {
  std::vector<double> values;
  for (int i = 1; i <= 100; ++i) values.push_back(i);
  values[50] = 1'000'000;  // one preempted sample
  winsorize(values, 5.0);
  double high = 0;
  double low = 1e9;
  for (const double value : values) {
    high = std::max(high, value);
    low = std::min(low, value);
  }
  // The sorted ranks are 4.95 and 94.05, which interpolate to bounds of 5.95 and 96.05, so the
  // outlier comes down to 96.05.
  EXPECT_LT(high, 100);
  EXPECT_GT(low, 1);
}

}  // namespace
}  // namespace runner
