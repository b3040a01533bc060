// What the golden checks' line diff costs in process on the texts that once
// made it slow: 2,000 long lines against 2,000 that differ only at their
// end, and 100 MiB of blank lines against the same and one more line. Its
// memory in the whole run is a row of bench/run's table.
#include <benchmark/benchmark.h>

#include <string>

#include "runner/text_diff.hpp"

namespace {

constexpr std::size_t kLongLines = 2000;
constexpr std::size_t kLongLineBytes = 25'000;

// The lines of one text: long, alike up to their last letter.
std::string long_lines(char last) {
  std::string text;
  text.reserve(kLongLines * (kLongLineBytes + 1));
  for (std::size_t i = 0; i < kLongLines; ++i) {
    text.append(kLongLineBytes - 1, 'x');
    text += last;
    text += '\n';
  }
  return text;
}

void BM_LongLinesDifferingAtTheEnd(benchmark::State& state) {
  const std::string expected = long_lines('e');
  const std::string actual = long_lines('a');
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        runner::text_diff::unified_diff(expected, actual, "expected", "actual"));
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * (expected.size() + actual.size())));
}
BENCHMARK(BM_LongLinesDifferingAtTheEnd)->Unit(benchmark::kMillisecond)->UseRealTime();

// The scans for the common start and end and the line count before the
// change go over all of it.
void BM_BlankLinesAndOneMore(benchmark::State& state) {
  const std::string expected(std::size_t{100} << 20, '\n');
  const std::string actual = expected + "x\n";
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        runner::text_diff::unified_diff(expected, actual, "expected", "actual"));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * actual.size()));
}
BENCHMARK(BM_BlankLinesAndOneMore)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
