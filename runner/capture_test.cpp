/*
 * Checks that printed bytes reach the right buffer, whole and in order. Tests of the buffer alone
 * drive it directly; the others install it with a CaptureScope, print, and look at it again once
 * the scope has ended. Where storage should change hands without a copy, the address of the bytes
 * before and after is compared.
 */
#include "runner/capture.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runner/runner.hpp"

namespace runner {
namespace {

TEST(CaptureBuffer, KeepsBytesInOrderAndHandsThemOver) {
  CaptureBuffer buffer;
  buffer.append("one ");
  // The length is given so that the leading NUL stays: from the pointer alone the string would be
  // empty.
  buffer.append(std::string("\0two\xFF ", 6));
  EXPECT_EQ(buffer.snapshot(), std::string("one \0two\xFF ", 10));
  EXPECT_EQ(buffer.take(), std::string("one \0two\xFF ", 10));
  EXPECT_EQ(buffer.take(), "");
}

TEST(CaptureBuffer, AnEmptyBufferTakesOwnedBytesOverWithoutACopy) {
  CaptureBuffer buffer;
  std::string report(64 * 1024, 'r');
  // Read before the move. At 64 KiB the text lies on the heap, so an unchanged address afterwards
  // means no copy was made.
  const char* storage = report.data();
  buffer.append_owned(std::move(report));
  const CapturedBytes taken = buffer.take();
  EXPECT_EQ(taken.view().data(), storage);
  EXPECT_EQ(taken, std::string(64 * 1024, 'r'));
  // Behind bytes already written they are appended like any others.
  buffer.append("printed\n");
  buffer.append_owned(std::string(64 * 1024, 'r'));
  EXPECT_EQ(buffer.take(), "printed\n" + std::string(64 * 1024, 'r'));
}

TEST(CaptureBuffer, OwnedBytesWithRoomTakeWhatWasPrintedInFrontWithoutACopy) {
  CaptureBuffer buffer;
  buffer.append("printed\n");
  std::string report;
  // Room for the 8 bytes printed above: append_owned inserts them in place when the size held, 8,
  // is no more than capacity minus size, here at least 8.
  report.reserve(64 * 1024 + 8);
  report.assign(64 * 1024, 'r');
  const char* storage = report.data();
  buffer.append_owned(std::move(report));
  const CapturedBytes taken = buffer.take();
  EXPECT_EQ(taken.view().data(), storage);
  EXPECT_EQ(taken, "printed\n" + std::string(64 * 1024, 'r'));
}

TEST(CaptureScope, DirectsPrintingAndRestoresTheOuterSink) {
  EXPECT_EQ(current_capture(), nullptr);
  EXPECT_EQ(captured_so_far(), std::nullopt);
  const auto outer = std::make_shared<CaptureBuffer>();
  const auto inner = std::make_shared<CaptureBuffer>();
  {
    const CaptureScope outer_scope(outer);
    print_out("a");
    {
      const CaptureScope inner_scope(inner);
      print_err("b");
      EXPECT_EQ(captured_so_far(), "b");
      {
        // A null sink sends printing to the console again.
        const CaptureScope console(nullptr);
        // The slot now points at a null shared_ptr instead of being null itself; both read as no
        // capture.
        EXPECT_EQ(current_capture(), nullptr);
      }
    }
    print_out("c");
    EXPECT_EQ(current_capture(), outer.get());
  }
  EXPECT_EQ(current_capture(), nullptr);
  EXPECT_EQ(outer->take(), "ac");
  EXPECT_EQ(inner->take(), "b");
}

TEST(CaptureBuffer, TakesWritesFromManyThreadsWhole) {
  const auto buffer = std::make_shared<CaptureBuffer>();
  constexpr int kThreads = 4;  // the test's own thread is writer 0
  constexpr int kLines = 200;
  const auto write_lines = [](int t) {
    const std::string line = "writer " + std::to_string(t) + " line\n";
    for (int i = 0; i < kLines; ++i) print_out(line);
  };
  {
    const CaptureScope scope(buffer);
    // Printed before the buffer is shared: without its lock.
    print_out("writer 0 line\n");
    std::vector<std::thread> writers;
    writers.reserve(kThreads);
    // The first spawn marks the buffer shared before its thread starts, so the unlocked print has
    // to come earlier.
    for (int t = 1; t < kThreads; ++t)
      writers.push_back(spawn_thread([&write_lines, t] { write_lines(t); }));
    // The test's thread prints on beside them, now under the lock.
    write_lines(0);
    // Joined before take(), so that every line is in, and while write_lines, captured by
    // reference, still lives.
    for (std::thread& writer : writers) writer.join();
  }
  const std::string all(buffer->take().view());
  ASSERT_EQ(all.substr(0, 14), "writer 0 line\n");
  std::vector<int> counts(kThreads, 0);
  std::size_t at = 0;
  while (at < all.size()) {
    const std::size_t end = all.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = all.substr(at, end - at);
    // "writer 0 line" is 13 characters with the writer's digit at index 7, which the count below
    // relies on.
    ASSERT_EQ(line.size(), 13u) << "interleaved: " << line;
    ++counts[line[7] - '0'];
    at = end + 1;
  }
  EXPECT_EQ(counts[0], kLines + 1);
  for (int t = 1; t < kThreads; ++t) EXPECT_EQ(counts[t], kLines) << "writer " << t;
}

TEST(SpawnThread, AThreadOutlivingItsTestKeepsTheBufferAlive) {
  std::weak_ptr<CaptureBuffer> watch;
  std::thread late;
  {
    auto buffer = std::make_shared<CaptureBuffer>();
    watch = buffer;
    // Moved in, so the test itself keeps only the weak_ptr and cannot be what holds the buffer.
    const CaptureScope scope(std::move(buffer));
    late = spawn_thread([] { print_out("late"); });
  }
  // The scope is gone; the thread's inherited share keeps the buffer.
  late.join();
  EXPECT_TRUE(watch.expired());
}

TEST(WriteCapturedOrStderr, GoesToTheCaptureWhenThereIsOne) {
  const auto buffer = std::make_shared<CaptureBuffer>();
  {
    const CaptureScope scope(buffer);
    write_captured_or_stderr("report\n");
  }
  EXPECT_EQ(buffer->take(), "report\n");
  // No scope is left on this thread, so the bytes go to the standard error that gtest now
  // collects.
  testing::internal::CaptureStderr();
  write_captured_or_stderr("to stderr\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr\n");
}

}  // namespace
}  // namespace runner
