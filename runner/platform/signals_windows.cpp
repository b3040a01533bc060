#include <windows.h>

#include <atomic>

#include "runner/platform/signals.hpp"

namespace runner::platform {
namespace {

void (*ending_work)() = nullptr;
std::atomic<bool> ending{false};

// Windows runs the handler on a thread of its own, where anything may be
// called. Answering FALSE hands the event on to the default handler, which
// ends the process as the event would have (STATUS_CONTROL_C_EXIT); a
// second event while the work runs goes there at once.
BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      if (!ending.exchange(true)) ending_work();
      return FALSE;
    default: return FALSE;
  }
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
  ending_work = before_ending;
  // Without the handler the events end the process as before.
  (void)::SetConsoleCtrlHandler(&on_console_event, TRUE);
}

}  // namespace runner::platform
