// The children that run_process is running, listed so that they can all be
// ended at once: what the process seam's sources share. The list, its lock
// and the rule that nothing starts once the ending has begun are written
// once (process.cpp); each system's source says what a child is and how one
// is ended and waited for.
#pragma once

#include <functional>
#include <memory>
#include <system_error>

namespace golden::platform {

// A started child as its system knows it; each system's source defines it.
struct RunningChild;

// Ends the child and every process it started (its process group, its job).
void end_child(const RunningChild& child) noexcept;

// Returns once the child has exited, without releasing it, so that what
// identifies it cannot be given to another process while it is listed.
void wait_until_exited(const RunningChild& child) noexcept;

// Calls `spawn`, which starts `child`, with the ending held off (other
// children may start meanwhile), so that the ending never misses a child
// that has started, and keeps the child listed when it started. Once the ending has begun nothing
// starts: the error is then "operation canceled". The list shares the child, so that it stays valid
// however its starter leaves.
std::error_code start_listed(const std::shared_ptr<RunningChild>& child,
                             const std::function<std::error_code()>& spawn);

// Takes the child off the list. Once the ending has begun this waits until
// the process ends: a child stays listed, and is not released, until then.
void forget(const RunningChild& child);

}  // namespace golden::platform
