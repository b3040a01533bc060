// Process-wide signal settings of the runner.
#pragma once

namespace runner::platform {

// Makes a write to a closed pipe fail with an error instead of ending the
// process. Child processes still start with the default disposition.
void ignore_broken_pipe();

// From now on, when SIGINT, SIGTERM or SIGHUP arrives (each only when it is
// at its default action now, so that one the process was started to ignore
// stays ignored), `before_ending` runs on a thread of its own, and then the
// process ends by that signal, as it would have without this. A second such
// signal while `before_ending` runs ends the process at once.
void end_by_termination_signals(void (*before_ending)());

}  // namespace runner::platform
