// What a selected row is to a listing or a run, once benchmarks outside
// benchmark mode have become tests.
#pragma once

namespace runner {

enum class RunKind {
  Test,             // a test function
  Benchmark,        // a benchmark function: listed as one, measured under --bench
  BenchmarkAsTest,  // a benchmark function run once as a test (no --bench)
};

}  // namespace runner
