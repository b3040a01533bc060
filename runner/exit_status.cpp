#include "runner/exit_status.hpp"

#include <cstdio>
#include <cstdlib>

namespace runner {

void exit_process(int status) {
  // The runner writes standard output unbuffered; this flushes what a test
  // may have left in stdio's buffers.
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace runner
