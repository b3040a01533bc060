// Runs bodies as the runner's structure does, without the runner: each body
// on a thread of its own, which one thread starts, takes the completion of
// and joins, `lanes` at a time. What that hand-over costs on a machine,
// beside threads that take the next body themselves, is the floor of the
// runner's own share.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace bench {

// Calls body(i) for every i below `count`, and then, on the starting thread
// once it has joined the thread of body i, taken(i); neither may throw.
template <typename Body, typename Taken>
void run_handed_over(std::size_t count, std::size_t lanes, const Body& body, const Taken& taken) {
  std::mutex lock;
  std::condition_variable ready;
  std::deque<std::size_t> ended;  // lanes whose body has returned
  std::vector<std::thread> threads(lanes);
  std::vector<std::size_t> running(lanes);  // the index each lane runs
  std::size_t started = 0;
  auto start = [&](std::size_t lane) {
    const std::size_t index = started++;
    running[lane] = index;
    threads[lane] = std::thread([&, lane, index] {
      body(index);
      {
        const std::lock_guard guard(lock);
        ended.push_back(lane);
      }
      ready.notify_one();
    });
  };
  for (std::size_t lane = 0; lane < lanes && started < count; ++lane) start(lane);
  for (std::size_t done = 0; done < count; ++done) {
    std::size_t lane = 0;
    {
      std::unique_lock guard(lock);
      ready.wait(guard, [&] { return !ended.empty(); });
      lane = ended.front();
      ended.pop_front();
    }
    threads[lane].join();
    taken(running[lane]);
    if (started < count) start(lane);
  }
}

template <typename Body>
void run_handed_over(std::size_t count, std::size_t lanes, const Body& body) {
  run_handed_over(count, lanes, body, [](std::size_t) {});
}

}  // namespace bench
