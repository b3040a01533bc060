// One test that prints 256 MiB through the runner's print facility, line by
// line: what capturing it and writing it into each report costs.
#include <string_view>

#include "bench/capture_lines.hpp"
#include "runner/runner.hpp"

namespace {

runner::TestResult prints_256_mib() {
  const std::size_t lines = bench::capture_lines();
  char line[bench::kLineBytes];
  for (std::size_t i = 0; i < lines; ++i) {
    bench::format_line(i, line);
    runner::print_out(std::string_view(line, sizeof line));
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  const runner::TestEntry table[] = {runner::test<prints_256_mib>("capture::prints_256_mib")};
  runner::run_test_table(table, argc, argv);
  return 0;
}
