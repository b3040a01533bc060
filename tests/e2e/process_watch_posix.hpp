// What the end-to-end tests see of other processes on POSIX systems: whether
// one still runs, and whether it has taken a signal sent to it.
#pragma once

#include <functional>

namespace e2e {

// Polls the condition until it holds, for up to a minute; whether it held.
bool wait_until(const std::function<bool()>& condition);

// Gone, or a zombie nobody has reaped yet: it runs no more.
bool process_is_gone(int pid);

// Waits (see wait_until) until the process has taken the signal sent to it,
// its handler called or its default action begun: the signal is no longer
// pending, or the process is gone.
void wait_until_taken(int pid, int signal_number);

}  // namespace e2e
