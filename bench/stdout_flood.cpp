// A tool for the golden suite's list_empty scenario that gets its standard
// output wrong in bulk: STDOUT_FLOOD_MIB MiB (default 32) of text lines where
// the golden file holds none, "No vesks." on standard error, and the exit
// code that the scenario expects, so that the standard-output check is the
// one that fails, with a message several times the output's size.
//
//     VESK_BINARY=build-bench/bench/stdout_flood build-bench/golden_vesk golden_list_empty
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/write_all.hpp"
#include "tests/vesk_fixture.hpp"

namespace {

std::size_t flood_mib() {
  const char* value = std::getenv("STDOUT_FLOOD_MIB");
  return value != nullptr ? std::strtoul(value, nullptr, 10) : 32;
}

}  // namespace

int main() {
  // Lines of 63 letters: every byte but the line feed reads as three
  // digits in the failure message.
  std::string line(63, 'x');
  line += '\n';
  std::string chunk;
  while (chunk.size() < std::size_t{1} << 20) chunk += line;
  for (std::size_t i = 0; i < flood_mib(); ++i) {
    if (!bench::write_all(STDOUT_FILENO, chunk.data(), chunk.size())) {
      std::perror("write");
      return 1;
    }
  }
  constexpr std::string_view kStderr = "No vesks.\n";
  if (!bench::write_all(STDERR_FILENO, kStderr.data(), kStderr.size())) return 1;
  return golden::expected_exit_code("list_empty");
}
