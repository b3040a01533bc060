// The process's exit statuses and the one way the runner ends the process.
#pragma once

namespace runner {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 101;

// Runs the cut-short cleanups, flushes standard output and ends the process
// at once. Static destructors do not run: workers abandoned by --fail-fast
// may still be running, and must not race them.
[[noreturn]] void exit_process(int status);

}  // namespace runner
