// The floor of the work-bound rows: the same 200 bodies on two plain threads
// that take the next body until none is left, with no runner around them.
// What two at a time can gain on this machine, whoever runs the bodies.
#include <atomic>
#include <cstdio>
#include <exception>
#include <thread>

#include "bench/work_body.hpp"

namespace {

std::atomic<std::size_t> next_body{0};
std::atomic<bool> failed{false};

void take_bodies() {
  for (std::size_t i = next_body++; i < bench::kWorkTests; i = next_body++) {
    try {
      bench::list_in_isolated_home();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "body %zu failed: %s\n", i, error.what());
      failed = true;
    }
  }
}

}  // namespace

int main() {
  std::thread first(take_bodies);
  std::thread second(take_bodies);
  first.join();
  second.join();
  return failed ? 1 : 0;
}
