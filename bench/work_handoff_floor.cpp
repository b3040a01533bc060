// A second floor for the work-bound rows: the same 200 bodies, each on a
// thread of its own that a main thread starts, takes the completion of and
// joins, two at a time, with no runner around them. Beside the work floor it
// shows what handing each test over between threads costs on this machine
// (waking the main thread, and each new thread, on a processor that may be
// asleep), which threads that take the next body themselves never pay.
#include <atomic>
#include <cstdio>
#include <exception>

#include "bench/handoff_lanes.hpp"
#include "bench/work_body.hpp"

int main() {
  std::atomic<bool> failed{false};
  bench::run_handed_over(bench::kWorkTests, 2, [&failed](std::size_t index) {
    try {
      bench::list_in_isolated_home();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "body %zu failed: %s\n", index, error.what());
      failed = true;
    }
  });
  return failed ? 1 : 0;
}
