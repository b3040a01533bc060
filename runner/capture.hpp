// Per-thread capture of what a test prints: the buffer a test's printing
// goes into, the calling thread's current sink, and the print facility that
// writes to it or to the console.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "runner/captured_bytes.hpp"

namespace runner {

// The lock of a shared capture buffer: held for one append at a time, and
// rarely wanted by two threads at once (only a test's own threads share a
// buffer), so a flag that a waiting thread yields on costs a fraction of a
// mutex's lock and unlock, which a test that prints line by line from
// several threads pays per line.
class AppendLock {
 public:
  void lock() noexcept {
    while (held_.test_and_set(std::memory_order_acquire)) wait();
  }
  void unlock() noexcept { held_.clear(std::memory_order_release); }

 private:
  void wait() const noexcept;

  std::atomic_flag held_;  // clear from the start
};

// The bytes one test has printed, in the order written. The test's thread
// and every thread it starts write into it, so it has a lock of its own.
// Until the buffer is shared with a second thread, the thread it was given
// to is the only one that can reach it, and appends without the lock: a
// test printing line by line then pays no atomic operation per line, whose
// wait for the line before it to reach memory was most of what a captured
// line cost.
class CaptureBuffer {
 public:
  void append(std::string_view bytes);

  // The same for bytes the caller gives up: their storage is taken over
  // instead of copied when the buffer is still empty, or when they have the
  // spare capacity for the bytes it holds, which go in front of them.
  void append_owned(std::string bytes);

  // Moves the bytes out, leaving the buffer empty.
  CapturedBytes take();

  // A copy of the bytes written so far.
  std::string snapshot() const;

  // From now on every append takes the lock. Called by a thread that writes
  // to the buffer before it lets another thread reach it; the start of that
  // thread makes the mark visible there.
  void share() noexcept { shared_.store(true, std::memory_order_relaxed); }

 private:
  friend std::optional<std::string> captured_so_far();

  mutable AppendLock lock_;
  // Set once, by the only thread that writes to the buffer at the time, so
  // that thread reads its own write; every other writer starts after it.
  std::atomic<bool> shared_{false};
  CapturedBytes bytes_;
};

// While alive, directs the calling thread's printing into `sink` (or to the
// console when `sink` is null); the previous direction comes back when it
// ends. Scopes nest and must end in reverse order, on the thread that made
// them.
class CaptureScope {
 public:
  explicit CaptureScope(std::shared_ptr<CaptureBuffer> sink) noexcept;
  ~CaptureScope();
  CaptureScope(const CaptureScope&) = delete;
  CaptureScope& operator=(const CaptureScope&) = delete;

 private:
  std::shared_ptr<CaptureBuffer> sink_;
  const std::shared_ptr<CaptureBuffer>* previous_;
};

// The calling thread's capture; null when its printing goes to the console.
CaptureBuffer* current_capture() noexcept;

// The same, shared: what a thread started by the calling one inherits.
std::shared_ptr<CaptureBuffer> current_capture_shared() noexcept;

// What the calling thread has captured so far, or nothing when it does not
// capture. Meant for the handler of a failure that ends the process, which
// may run while this very thread is inside a write to the buffer: the lock is
// then already this thread's and is not taken again.
std::optional<std::string> captured_so_far();

// Into the calling thread's capture when it has one, to standard error
// otherwise: where a failure report goes. A capture that is still empty
// takes the report's storage over: a report can be hundreds of MiB.
void write_captured_or_stderr(std::string bytes);

}  // namespace runner
