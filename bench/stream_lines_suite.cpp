// 10,000 trivial tests that each write one line, to std::cout or through
// runner::print_out as STREAM_LINES_COUT says: what a test's writing to the
// standard streams costs against the runner's own printing, both captured.
#include <iostream>
#include <vector>

#include "bench/trivial_rows.hpp"
#include "runner/runner.hpp"

namespace {

void writes_a_line() {
  if constexpr (STREAM_LINES_COUT) {
    std::cout << "a line that the test writes" << std::endl;
  } else {
    runner::print_out("a line that the test writes\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<runner::TestEntry> table;
  table.reserve(bench::kTrivialCount);
  for (std::size_t i = 0; i < bench::kTrivialCount; ++i) {
    const bench::TrivialRow& row = bench::kTrivialRows[i];
    table.push_back(
        runner::test<&writes_a_line>(row.name, {"bench/generated_rows.cpp", row.line, 6}));
  }
  runner::run_test_table(table, argc, argv);
  return 0;
}
