// The generated suite of trivial passing tests with rows that carry data:
// each row's body is a lambda that captures the row, against the same table
// of function pointers (trivial_suite.cpp), for what such rows cost per test.
#include <vector>

#include "bench/trivial_rows.hpp"
#include "runner/runner.hpp"

int main(int argc, char** argv) {
  std::vector<runner::TestEntry> table;
  table.reserve(bench::kTrivialCount);
  for (std::size_t i = 0; i < bench::kTrivialCount; ++i) {
    const bench::TrivialRow& row = bench::kTrivialRows[i];
    table.push_back(runner::test(row.name, [&row] { return row.fn(); },
                                 {"bench/generated_rows.cpp", row.line, 6}));
  }
  runner::run_test_table(table, argc, argv);
  return 0;
}
