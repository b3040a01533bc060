#include "runner/runner.hpp"

int main(int argc, char** argv) {
  runner::run_test_table({}, argc, argv);
  return 0;
}
