#include "runner/exit_status.hpp"

#include <cstdio>
#include <cstdlib>

#include "runner/cut_short.hpp"

namespace runner {

void exit_process(int status) {
  // Tests may still be running (--fail-fast, an I/O error): what they hold
  // outside the process goes first.
  run_cut_short_cleanups();
  // The runner writes standard output unbuffered; this flushes what a test
  // may have left in stdio's buffers.
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace runner
