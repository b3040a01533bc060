// The thread floor: what a fresh thread per test costs with nothing else.
// Creates, names and joins COUNT threads with the worker stack size, at most
// two running at once, each named as the generated suites name their tests.
//
//     thread_floor COUNT [handoff]
//
// With `handoff`, each thread hands its end over to the main thread, which
// takes it, joins the thread, writes one byte to standard output for it (a
// console report writes and flushes a result per test) and starts the next:
// the runner's own structure with no runner, so that beside the plain floor
// it shows what the hand-over and a write per test cost on this machine.
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string_view>

#include "bench/handoff_lanes.hpp"
#include "bench/write_stdout.hpp"

namespace {

constexpr std::size_t kStackSize = 2 * 1024 * 1024;
constexpr std::size_t kAtOnce = 2;

struct Worker {
  pthread_t thread{};
  char name[48] = {};
};

void* run(void* arg) {
  // The system keeps 15 bytes of a thread's name.
  char* name = static_cast<Worker*>(arg)->name;
  name[15] = '\0';
  pthread_setname_np(pthread_self(), name);
  return nullptr;
}

}  // namespace

int run_handed_over(unsigned long count) {
  bool written = true;
  bench::run_handed_over(
      count, kAtOnce,
      [](std::size_t index) {
        Worker worker;
        std::snprintf(worker.name, sizeof worker.name, "generated::case_%06zu", index);
        run(&worker);
      },
      [&written](std::size_t) { written = written && bench::write_stdout(".", 1); });
  if (!written) std::perror("write");
  return written ? 0 : 1;
}

int main(int argc, char** argv) {
  const bool handoff = argc == 3 && std::string_view(argv[2]) == "handoff";
  if (argc != 2 && !handoff) {
    std::fputs("usage: thread_floor COUNT [handoff]\n", stderr);
    return 2;
  }
  const unsigned long count = std::strtoul(argv[1], nullptr, 10);
  if (handoff) return run_handed_over(count);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kStackSize);

  std::deque<Worker> running;
  for (unsigned long i = 0; i < count; ++i) {
    if (running.size() == kAtOnce) {
      pthread_join(running.front().thread, nullptr);
      running.pop_front();
    }
    Worker& worker = running.emplace_back();
    std::snprintf(worker.name, sizeof worker.name, "generated::case_%06lu", i);
    if (pthread_create(&worker.thread, &attr, run, &worker) != 0) {
      std::perror("pthread_create");
      return 1;
    }
  }
  for (Worker& worker : running) pthread_join(worker.thread, nullptr);
  pthread_attr_destroy(&attr);
  return 0;
}
