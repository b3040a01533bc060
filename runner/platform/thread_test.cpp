/*
 * Runs the thread seam against real system threads: starting, joining and detaching them, refusing
 * a stack that cannot exist, telling the main thread apart, and per-thread slots. A test passes
 * start_thread a plain function with a pointer to a struct on its own stack, and the new thread
 * writes what it sees there. The test may read that struct only after join_thread, or once the
 * atomic flag is set for a detached thread.
 */
#include "runner/platform/thread.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <thread>
#include <vector>

#include "runner/platform/testing.hpp"

namespace runner::platform {
namespace {

struct Seen {
  std::size_t stack_size = 0;
  std::uint64_t tid = 0;
  // Atomic because the detached test polls it while the thread still runs, with no join to order
  // the accesses.
  std::atomic<bool> done{false};
};

void note_stack(void* context) {
  auto* seen = static_cast<Seen*>(context);
  seen->stack_size = testing::current_thread_stack_size();
  seen->tid = current_os_thread_id();
  // Stored last: a polling test may return as soon as it sees this, which ends the life of Seen.
  seen->done = true;
}

TEST(StartThread, GivesTheThreadTheStackAskedFor) {
  // 0 asks for the default, 1 lies below any minimum, and 3 MiB + 1 (3145729 bytes) is no whole
  // number of pages, so it must be rounded up.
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
    // Needed for the request of 0, where the check above holds whatever the size.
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
  // The flag starts as true, so the test also fails if the lambda never writes it; join comes
  // before the read.
  std::thread([&elsewhere] { elsewhere = is_main_thread(); }).join();
  EXPECT_FALSE(elsewhere);
}

constexpr ThreadSlot kSlots[] = {ThreadSlot::CaptureSink, ThreadSlot::HeldBuffer,
                                 ThreadSlot::CheckRecord, ThreadSlot::TestName};
static_assert(std::size(kSlots) == kThreadSlotCount);

// What a new thread found in its slots, and read back after setting each
// to its own value.
struct SlotProbe {
  const int* values = nullptr;  // one per slot
  std::vector<const void*> found;
  std::vector<const void*> read_back;
};

void probe_slots(void* context) {
  auto* probe = static_cast<SlotProbe*>(context);
  for (const ThreadSlot slot : kSlots) probe->found.push_back(thread_slot(slot));
  for (std::size_t at = 0; at < kThreadSlotCount; ++at) {
    set_thread_slot(kSlots[at], &probe->values[at]);
  }
  for (const ThreadSlot slot : kSlots) probe->read_back.push_back(thread_slot(slot));
}

TEST(ThreadSlots, EachThreadHasItsOwnStartingAtNull) {
  const void* earlier[kThreadSlotCount] = {};
  // Only the addresses matter: the elements are all zero, but each has its own address, which
  // differs from those in theirs too.
  const int mine[kThreadSlotCount] = {};
  for (std::size_t at = 0; at < kThreadSlotCount; ++at) {
    earlier[at] = thread_slot(kSlots[at]);
    set_thread_slot(kSlots[at], &mine[at]);
  }
  const int theirs[kThreadSlotCount] = {};
  SlotProbe probe{theirs, {}, {}};
  const ThreadStart start{probe_slots, &probe};
  NativeThread thread;
  ASSERT_FALSE(start_thread(thread, 0, start));
  join_thread(thread);
  ASSERT_EQ(probe.found.size(), kThreadSlotCount);
  ASSERT_EQ(probe.read_back.size(), kThreadSlotCount);
  for (std::size_t at = 0; at < kThreadSlotCount; ++at) {
    EXPECT_EQ(probe.found[at], nullptr) << at;
    // A distinct value per slot: no two slots share storage.
    EXPECT_EQ(probe.read_back[at], &theirs[at]) << at;
    // The other thread has set the same slots by now, so this shows that its writes did not reach
    // this thread.
    EXPECT_EQ(thread_slot(kSlots[at]), &mine[at]) << at;
    set_thread_slot(kSlots[at], earlier[at]);
  }
}

}  // namespace
}  // namespace runner::platform
