// A generated suite of trivial passing tests, linked with the runner: what the
// runner costs per test when the tests themselves cost nothing.
#include <vector>

#include "bench/trivial_rows.hpp"
#include "runner/runner.hpp"

int main(int argc, char** argv) {
  std::vector<runner::TestEntry> table;
  table.reserve(bench::kTrivialCount);
  for (std::size_t i = 0; i < bench::kTrivialCount; ++i) {
    const bench::TrivialRow& row = bench::kTrivialRows[i];
    runner::TestEntry entry;
    entry.info.name = row.name;
    entry.info.source_path = "bench/generated_rows.cpp";
    entry.info.start_line = row.line;
    entry.info.start_col = 6;
    entry.info.end_line = row.line;
    entry.info.end_col = 6 + static_cast<std::uint32_t>(entry.info.name.size());
    entry.info.test_kind = runner::TestKind::Unit;
    entry.test_fn = row.fn;
    table.push_back(std::move(entry));
  }
  runner::run_test_table(table, argc, argv);
  return 0;
}
