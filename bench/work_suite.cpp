// The work-bound suite linked with the runner: 200 tests, each starting one
// child process, run as many at once as the runner's default allows.
#include <cstdio>
#include <vector>

#include "bench/work_body.hpp"
#include "runner/runner.hpp"

int main(int argc, char** argv) {
  std::vector<runner::TestEntry> table;
  table.reserve(bench::kWorkTests);
  for (std::size_t i = 0; i < bench::kWorkTests; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "work::list_%03zu", i);
    table.push_back(runner::of_kind(runner::test<bench::list_in_isolated_home>(name),
                                    runner::TestKind::Integration));
  }
  runner::run_test_table(table, argc, argv);
  return 0;
}
