#include "runner/platform/thread.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "runner/platform/testing.hpp"

namespace runner::platform {
namespace {

struct Seen {
  std::size_t stack_size = 0;
  std::uint64_t tid = 0;
  std::atomic<bool> done{false};
};

void note_stack(void* context) {
  auto* seen = static_cast<Seen*>(context);
  seen->stack_size = testing::current_thread_stack_size();
  seen->tid = current_os_thread_id();
  seen->done = true;
}

TEST(StartThread, GivesTheThreadTheStackAskedFor) {
  for (const std::size_t asked : {std::size_t{0}, std::size_t{1}, std::size_t{3 << 20} + 1}) {
    Seen seen;
    const ThreadStart start{note_stack, &seen};
    NativeThread thread;
    ASSERT_FALSE(start_thread(thread, asked, start)) << asked;
    EXPECT_TRUE(thread.joinable);
    join_thread(thread);
    EXPECT_FALSE(thread.joinable);
    EXPECT_TRUE(seen.done);
    // Tiny sizes are raised to the system's minimum, others kept (rounded
    // up to whole pages).
    EXPECT_GE(seen.stack_size, asked) << asked;
    EXPECT_GT(seen.stack_size, 0u) << asked;
    EXPECT_NE(seen.tid, current_os_thread_id());
  }
}

TEST(StartThread, ADetachedThreadRunsOn) {
  Seen seen;
  const ThreadStart start{note_stack, &seen};
  NativeThread thread;
  ASSERT_FALSE(start_thread(thread, 1 << 20, start));
  detach_thread(thread);
  EXPECT_FALSE(thread.joinable);
  while (!seen.done) std::this_thread::yield();
}

TEST(StartThread, AnImpossibleStackIsRefusedAsWouldBlock) {
  Seen seen;
  const ThreadStart start{note_stack, &seen};
  NativeThread thread;
  const std::error_code error = start_thread(thread, std::size_t{1} << 60, start);
  EXPECT_EQ(error, std::errc::resource_unavailable_try_again);
  EXPECT_FALSE(thread.joinable);
}

TEST(IsMainThread, TellsTheInitialThreadApart) {
  EXPECT_TRUE(is_main_thread());
  bool elsewhere = true;
  std::thread([&elsewhere] { elsewhere = is_main_thread(); }).join();
  EXPECT_FALSE(elsewhere);
}

}  // namespace
}  // namespace runner::platform
