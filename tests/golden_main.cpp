// The golden suite's entry: the runner takes the command line and the table.
#include "runner/runner.hpp"
#include "tests/golden_table.hpp"

int main(int argc, char** argv) {
  runner::run_test_table(golden::registration_table, argc, argv);
  return 0;
}
