// What starting, capturing, judging and joining one test costs, against the
// bare cost of creating and joining a thread that does nothing.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "runner/execution.hpp"

namespace {

using runner::CaseHandle;
using runner::CaseSettings;
using runner::CompletionQueue;
using runner::FinishedCase;
using runner::TestEntry;
using runner::TestResult;

TestResult trivial() { return std::nullopt; }

TestResult prints_a_line() {
  runner::print_out("one line of output from the test\n");
  return std::nullopt;
}

// The entry gets a name, a source path and the function to run; every other field keeps its
// default.
TestEntry entry_of(runner::TestFn fn) {
  TestEntry entry;
  entry.info.name = "bench_trivial_test_with_a_longish_name";
  entry.info.source_path = "bench/execution_bench.cpp";
  entry.test_fn = fn;
  return entry;
}

// Baseline: a thread that does nothing, created and joined.
void BM_BareThread(benchmark::State& state) {
  for (auto _ : state) {
    std::thread thread([] {});
    thread.join();
  }
  state.SetItemsProcessed(state.iterations());
}
// Real time is measured because the work happens on another thread, which the calling thread's CPU
// time would leave out.
BENCHMARK(BM_BareThread)->UseRealTime();

// One test at a time: run_case, take the completion, join_case.
void run_serial(benchmark::State& state, runner::TestFn fn, bool capture) {
  const TestEntry entry = entry_of(fn);
  CaseSettings settings;
  settings.no_capture = !capture;
  // One queue serves all iterations: each completion is popped before the next case starts, so the
  // one taken is that of the case just started and no lookup by id is needed.
  const auto queue = std::make_shared<CompletionQueue>();
  std::size_t id = 0;
  for (auto _ : state) {
    std::optional<CaseHandle> handle = runner::run_case(entry, id++, false, settings, queue);
    FinishedCase finished = queue->pop();
    runner::join_case(std::move(handle), finished);
    benchmark::DoNotOptimize(finished.outcome.kind);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_SerialTrivialTest(benchmark::State& state) { run_serial(state, trivial, true); }
BENCHMARK(BM_SerialTrivialTest)->UseRealTime();

void BM_SerialTrivialTestNoCapture(benchmark::State& state) { run_serial(state, trivial, false); }
BENCHMARK(BM_SerialTrivialTestNoCapture)->UseRealTime();

void BM_SerialPrintingTest(benchmark::State& state) { run_serial(state, prints_a_line, true); }
BENCHMARK(BM_SerialPrintingTest)->UseRealTime();

// Thousands of trivial tests with up to `range(0)` running at once, as a
// parallel run starts them.
void BM_ParallelTrivialTests(benchmark::State& state) {
  const TestEntry entry = entry_of(trivial);
  const CaseSettings settings;
  const auto concurrency = static_cast<std::size_t>(state.range(0));
  constexpr std::size_t kTests = 2000;
  for (auto _ : state) {
    // A fresh queue for each iteration goes with ids that start again at 0.
    const auto queue = std::make_shared<CompletionQueue>();
    std::size_t started = 0;
    std::size_t finished_count = 0;
    std::size_t running = 0;
    // Tests may finish in another order than they started, so each handle is kept at the index
    // passed as its id, and finished.id finds it again.
    std::vector<std::optional<CaseHandle>> by_id(kTests);
    while (finished_count < kTests) {
      // Tops up the free slots. With a concurrency of 8 the first pass starts ids 0 to 7, and each
      // later pass starts one test for the one just joined, until all 2000 have started; the last
      // passes only drain. The concurrency must be at least 1, or pop would be called with nothing
      // started.
      while (running < concurrency && started < kTests) {
        by_id[started] = runner::run_case(entry, started, false, settings, queue);
        ++started;
        ++running;
      }
      FinishedCase finished = queue->pop();
      runner::join_case(std::move(by_id[finished.id]), finished);
      --running;
      ++finished_count;
    }
  }
  // Counts tests, not batches: 3 iterations are 6000 items, so the rate compares with the serial
  // benchmarks.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kTests));
}
BENCHMARK(BM_ParallelTrivialTests)->Arg(2)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
