// The signal seam on Windows: only the console's control events; shared rules are in signals.cpp.
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "runner/platform/signals.hpp"

namespace runner::platform {
namespace {

void (*ending_work)() = nullptr;
// Set once the work has run, for the handlers of later events to wait on.
HANDLE work_done = nullptr;

// The event that began the ending (kNoEvent before one came), and when it
// came, by GetTickCount64 (0 until it has been read).
constexpr DWORD kNoEvent = ~DWORD{0};
std::atomic<DWORD> first_event{kNoEvent};
std::atomic<std::uint64_t> first_arrival_ms{0};

EndRequest request_of(DWORD event) {
  return event == CTRL_C_EVENT ? EndRequest::Interrupt : EndRequest::Other;
}

// Windows runs the handler on a thread of its own, where anything may be
// called. Answering FALSE hands the event on to the default handler, which
// ends the process as the event would have (STATUS_CONTROL_C_EXIT).
BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT: break;
    default: return FALSE;
  }
  const std::uint64_t now = ::GetTickCount64();
  DWORD first = kNoEvent;
  if (first_event.compare_exchange_strong(first, event)) {
    first_arrival_ms.store(now);
    ending_work();
    // Should this fail, the later handlers wait until the answer below ends
    // the process, which is all they wait for.
    (void)::SetEvent(work_done);
    return FALSE;
  }
  const std::uint64_t began = first_arrival_ms.load();
  if (began != 0 &&
      repeat_ends_at_once(request_of(first), request_of(event),
                          std::chrono::milliseconds(static_cast<std::int64_t>(now - began)))) {
    return FALSE;
  }
  // Absorbed: answered only once the work is done, since an answer (a
  // close event's above all) may end the process.
  (void)::WaitForSingleObject(work_done, INFINITE);
  return FALSE;
}

}  // namespace

// A write to a pipe whose reader has gone fails with ERROR_NO_DATA on
// Windows; there is no signal to ignore.
void ignore_broken_pipe() {}

// Ctrl-C, Ctrl-Break and the closing of the console. A process started with
// Ctrl-C ignored is never sent it, so the event stays ignored as the POSIX
// signals do.
void end_by_termination_signals(void (*before_ending)()) {
  if (ending_work != nullptr) return;
  // Manual reset: every waiting handler goes on once it is set.
  work_done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (work_done == nullptr) return;  // the events then end the process as before
  ending_work = before_ending;
  // Without the handler the events end the process as before.
  (void)::SetConsoleCtrlHandler(&on_console_event, TRUE);
}

}  // namespace runner::platform
