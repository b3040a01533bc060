#include "runner/bencher.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "runner/bench_statistics.hpp"

namespace runner {
namespace {

// The p-th percentile of sorted values, interpolating between neighbours.
double percentile(const std::vector<double>& sorted, double p) {
  if (sorted.size() == 1) return sorted.front();
  const double rank = p / 100.0 * static_cast<double>(sorted.size() - 1);
  const auto below = static_cast<std::size_t>(std::floor(rank));
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  return sorted[below] + (sorted[above] - sorted[below]) * (rank - static_cast<double>(below));
}

}  // namespace

namespace bench_detail {

void keep(const void* value) noexcept {
  // An opaque use: the optimiser cannot see what happens to the pointer.
  // Atomic, as benchmarks run as tests may do this on many threads at once.
  static std::atomic<const void*> sink{nullptr};
  sink.store(value, std::memory_order_relaxed);
}

}  // namespace bench_detail

void winsorize(std::vector<double>& values, double percent) {
  if (values.empty()) return;
  std::vector<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  const double low = percentile(sorted, percent);
  const double high = percentile(sorted, 100.0 - percent);
  for (double& value : values) value = std::clamp(value, low, high);
}

namespace {

constexpr std::uint64_t kSampleTargetNs = 1'000'000;  // 1 ms
constexpr std::size_t kMinSamples = 50;
constexpr std::uint64_t kMinTotalNs = 100'000'000;    // 100 ms
constexpr std::uint64_t kMaxTotalNs = 3'000'000'000;  // 3 s
constexpr double kWinsorPercent = 5.0;

}  // namespace

// Sampling. One call of the routine estimates its cost; every sample then
// runs the routine enough times to last about a millisecond (at least once)
// and records the sample's time divided by its iteration count. Samples are
// taken until there are at least 50 of them and they add up to at least
// 100 ms, or until 3 s have been spent measuring, whichever comes first; a
// routine slower than that still gets its single sample. The samples are
// then winsorised at the 5th and 95th percentiles, so that one preempted
// sample does not decide the spread.
void Bencher::measure(void* routine, SampleFn sample) {
  samples_.clear();
  const std::uint64_t estimate = std::max<std::uint64_t>(sample(routine, 1), 1);
  const std::uint64_t iterations = std::max<std::uint64_t>(kSampleTargetNs / estimate, 1);
  std::uint64_t total = estimate;
  while (total < kMaxTotalNs && (samples_.size() < kMinSamples || total < kMinTotalNs)) {
    const std::uint64_t elapsed = sample(routine, iterations);
    total += elapsed;
    samples_.push_back(static_cast<double>(elapsed) / static_cast<double>(iterations));
  }
  if (samples_.empty()) samples_.push_back(static_cast<double>(estimate));
  winsorize(samples_, kWinsorPercent);
}

BenchFigures bench_figures(const Bencher& bencher) {
  return summarize_samples(bencher.samples(), bencher.bytes());
}

BenchFigures summarize_samples(std::vector<double> sorted, std::uint64_t bytes) {
  BenchFigures figures;
  if (sorted.empty()) return figures;
  std::sort(sorted.begin(), sorted.end());
  figures.median = percentile(sorted, 50.0);
  figures.deviation = sorted.back() - sorted.front();
  for (const double value : sorted) figures.sum += value;
  if (bytes != 0) {
    // Bytes per nanosecond times 1000 is megabytes (10^6) per second.
    const auto ns_per_iteration =
        std::max<std::uint64_t>(static_cast<std::uint64_t>(figures.median), 1);
    figures.mb_per_second = bytes * 1000 / ns_per_iteration;
  }
  return figures;
}

}  // namespace runner
