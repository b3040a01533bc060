// The work-bound suite linked with the runner: 200 tests, each starting one
// child process, run as many at once as the runner's default allows.
#include <cstdio>
#include <vector>

#include "bench/work_body.hpp"
#include "runner/runner.hpp"

int main(int argc, char** argv) {
  std::vector<runner::TestEntry> table(bench::kWorkTests);
  for (std::size_t i = 0; i < table.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "work::list_%03zu", i);
    runner::TestEntry& entry = table[i];
    entry.info.name = name;
    entry.info.source_path = "bench/work_body.cpp";
    entry.info.start_line = 7;
    entry.info.start_col = 6;
    entry.info.end_line = 7;
    entry.info.end_col = 27;
    entry.info.test_kind = runner::TestKind::Integration;
    entry.test_fn = runner::test_entry<bench::list_in_isolated_home>;
  }
  runner::run_test_table(table, argc, argv);
  return 0;
}
