/*
 * Delegates to the shared write loop; POSIX write translates no line endings.
 */
#include <unistd.h>

#include "bench/write_all.hpp"
#include "bench/write_stdout.hpp"

namespace bench {

bool write_stdout(const char* data, std::size_t size) {
  return write_all(STDOUT_FILENO, data, size);
}

}  // namespace bench
