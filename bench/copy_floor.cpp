// The floor of the capture benchmark: the same bytes that its test prints,
// copied to standard output (a file) in large writes and nothing else.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "bench/capture_lines.hpp"

namespace {

bool write_all(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(STDOUT_FILENO, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

int main() {
  constexpr std::size_t kChunkLines = 8192;  // 1 MiB a write
  const std::size_t lines = bench::capture_lines();
  std::vector<char> chunk(kChunkLines * bench::kLineBytes);
  for (std::size_t first = 0; first < lines; first += kChunkLines) {
    const std::size_t count = std::min(kChunkLines, lines - first);
    for (std::size_t i = 0; i < count; ++i)
      bench::format_line(first + i, chunk.data() + i * bench::kLineBytes);
    if (!write_all(chunk.data(), count * bench::kLineBytes)) {
      std::perror("write");
      return 1;
    }
  }
  return 0;
}
