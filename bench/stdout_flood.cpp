// A tool for the golden suite's list_empty scenario that gets its standard
// output wrong in bulk: STDOUT_FLOOD_MIB MiB (default 32) of text lines where
// the golden file holds none, "No vesks." on standard error, and the exit
// code that the scenario expects, so that the standard-output check is the
// one that fails, with a message several times the output's size. Each line
// is STDOUT_FLOOD_LINE_BYTES bytes long with its line feed (default 64; 1
// gives blank lines).
//
//     VESK_BINARY=build-bench/bench/stdout_flood build-bench/golden_vesk golden_list_empty
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/write_all.hpp"
#include "tests/vesk_fixture.hpp"

namespace {

std::size_t number_from(const char* name, std::size_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::strtoul(value, nullptr, 10) : fallback;
}

}  // namespace

int main() {
  // By default lines of 63 letters: every byte but the line feed reads as
  // three digits in the failure message.
  const std::size_t line_bytes =
      std::max<std::size_t>(number_from("STDOUT_FLOOD_LINE_BYTES", 64), 1);
  std::string line(line_bytes - 1, 'x');
  line += '\n';
  // Whole lines, about 1 MiB a write.
  std::string chunk;
  while (chunk.size() + line.size() <= std::size_t{1} << 20) chunk += line;
  if (chunk.empty()) chunk = line;
  std::size_t left = number_from("STDOUT_FLOOD_MIB", 32) << 20;
  while (left >= line.size()) {
    const std::size_t size = std::min(chunk.size(), left / line.size() * line.size());
    if (!bench::write_all(STDOUT_FILENO, chunk.data(), size)) {
      std::perror("write");
      return 1;
    }
    left -= size;
  }
  constexpr std::string_view kStderr = "No vesks.\n";
  if (!bench::write_all(STDERR_FILENO, kStderr.data(), kStderr.size())) return 1;
  return golden::expected_exit_code("list_empty");
}
