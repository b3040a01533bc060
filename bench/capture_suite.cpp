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

runner::TestEntry capture_entry() {
  runner::TestEntry entry;
  entry.info.name = "capture::prints_256_mib";
  entry.info.source_path = "bench/capture_suite.cpp";
  entry.info.start_line = 10;
  entry.info.start_col = 20;
  entry.info.end_line = 10;
  entry.info.end_col = 34;
  entry.info.test_kind = runner::TestKind::Unit;
  entry.test_fn = prints_256_mib;
  return entry;
}

}  // namespace

int main(int argc, char** argv) {
  const runner::TestEntry table[] = {capture_entry()};
  runner::run_test_table(table, argc, argv);
  return 0;
}
