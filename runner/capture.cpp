#include "runner/capture.hpp"

#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "runner/check_record.hpp"
#include "runner/platform/console.hpp"
#include "runner/platform/thread.hpp"
#include "runner/runner.hpp"

namespace runner {
namespace {

using platform::ThreadSlot;

// The calling thread's innermost scope's sink, a plain pointer in a slot of
// the thread's own.
const std::shared_ptr<CaptureBuffer>* current_sink() noexcept {
  return static_cast<const std::shared_ptr<CaptureBuffer>*>(
      platform::thread_slot(ThreadSlot::CaptureSink));
}

// The buffer whose lock the calling thread holds, if any; see
// captured_so_far.
const CaptureBuffer* buffer_held() noexcept {
  return static_cast<const CaptureBuffer*>(platform::thread_slot(ThreadSlot::HeldBuffer));
}

class HeldMark {
 public:
  explicit HeldMark(const CaptureBuffer* buffer) noexcept {
    platform::set_thread_slot(ThreadSlot::HeldBuffer, buffer);
  }
  ~HeldMark() { platform::set_thread_slot(ThreadSlot::HeldBuffer, nullptr); }
  HeldMark(const HeldMark&) = delete;
  HeldMark& operator=(const HeldMark&) = delete;
};

void print_to(std::string_view text, std::error_code (*console)(std::string_view)) {
  if (CaptureBuffer* sink = current_capture()) {
    sink->append(text);
    return;
  }
  // Printing has no status to give back to a test; a console that cannot be
  // written to is not the test's failure.
  (void)console(text);
}

}  // namespace

void AppendLock::wait() const noexcept {
  // The holder may be copying a large text: let it run rather than spin.
  while (held_.test(std::memory_order_relaxed)) std::this_thread::yield();
}

void CaptureBuffer::append(std::string_view bytes) {
  if (!shared_.load(std::memory_order_relaxed)) {
    bytes_.append(bytes);
    return;
  }
  const std::lock_guard lock(lock_);
  const HeldMark held(this);
  bytes_.append(bytes);
}

void CaptureBuffer::append_owned(std::string bytes) {
  const std::lock_guard lock(lock_);
  const HeldMark held(this);
  bytes_.append_owned(std::move(bytes));
}

CapturedBytes CaptureBuffer::take() {
  const std::lock_guard lock(lock_);
  return std::exchange(bytes_, CapturedBytes());
}

std::string CaptureBuffer::snapshot() const {
  const std::lock_guard lock(lock_);
  return std::string(bytes_.view());
}

CaptureScope::CaptureScope(std::shared_ptr<CaptureBuffer> sink) noexcept
    : sink_(std::move(sink)), previous_(current_sink()) {
  platform::set_thread_slot(ThreadSlot::CaptureSink, &sink_);
}

CaptureScope::~CaptureScope() { platform::set_thread_slot(ThreadSlot::CaptureSink, previous_); }

CaptureBuffer* current_capture() noexcept {
  const std::shared_ptr<CaptureBuffer>* sink = current_sink();
  return sink != nullptr ? sink->get() : nullptr;
}

std::shared_ptr<CaptureBuffer> current_capture_shared() noexcept {
  const std::shared_ptr<CaptureBuffer>* sink = current_sink();
  if (sink == nullptr || *sink == nullptr) return nullptr;
  (*sink)->share();
  return *sink;
}

std::optional<std::string> captured_so_far() {
  const CaptureBuffer* sink = current_capture();
  if (sink == nullptr) return std::nullopt;
  // A process-ending failure raised inside append (out of memory where no
  // exception may pass) leaves this thread holding the lock; the output is
  // intact, since a failed append changes nothing.
  if (buffer_held() == sink) return std::string(sink->bytes_.view());
  return sink->snapshot();
}

void write_captured_or_stderr(std::string bytes) {
  if (CaptureBuffer* sink = current_capture()) {
    sink->append_owned(std::move(bytes));
    return;
  }
  // Standard error is the last place a report can go.
  (void)platform::write_stderr(bytes);
}

void print_out(std::string_view text) { print_to(text, platform::write_stdout); }

void print_err(std::string_view text) { print_to(text, platform::write_stderr); }

std::thread spawn_thread(std::function<void()> body) {
  // The thread belongs to the calling test: it prints into its capture and
  // records failed checks into its record.
  return std::thread([sink = current_capture_shared(), record = current_check_record_shared(),
                      body = std::move(body)] {
    const CaptureScope scope(sink);
    const CheckRecordScope checks(record);
    body();
  });
}

}  // namespace runner
