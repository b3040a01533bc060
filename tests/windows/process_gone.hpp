// For the Windows tests that check that a run left no process behind.
#pragma once

#include <windows.h>

namespace golden::testing {

// True once the process has ended, or when it was never there; waits up to
// five seconds for it.
inline bool process_is_gone(DWORD id) {
  const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, id);
  if (process == nullptr) return true;
  const bool ended = ::WaitForSingleObject(process, 5000) == WAIT_OBJECT_0;
  ::CloseHandle(process);
  return ended;
}

}  // namespace golden::testing
