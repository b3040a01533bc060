// The floor of the capture benchmark: the same bytes that its test prints,
// copied to standard output (a file) in large writes and nothing else.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/capture_lines.hpp"
#include "bench/write_stdout.hpp"

int main() {
  constexpr std::size_t kChunkLines = 8192;  // 1 MiB a write
  const std::size_t lines = bench::capture_lines();
  std::vector<char> chunk(kChunkLines * bench::kLineBytes);
  for (std::size_t first = 0; first < lines; first += kChunkLines) {
    const std::size_t count = std::min(kChunkLines, lines - first);
    for (std::size_t i = 0; i < count; ++i)
      bench::format_line(first + i, chunk.data() + i * bench::kLineBytes);
    if (!bench::write_stdout(chunk.data(), count * bench::kLineBytes)) {
      std::perror("write");
      return 1;
    }
  }
  return 0;
}
