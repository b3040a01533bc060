// Process-wide signal settings of the runner.
#pragma once

#include <chrono>

namespace runner::platform {

// Makes a write to a closed pipe fail with an error instead of ending the
// process. Child processes still start with the default disposition.
void ignore_broken_pipe();

// From now on, when SIGINT, SIGTERM or SIGHUP arrives (each only when it is
// at its default action now, so that one the process was started to ignore
// stays ignored), `before_ending` runs on a thread of its own, and then the
// process ends by that signal, as it would have without this. A further such
// signal while `before_ending` runs is absorbed, unless
// repeat_ends_at_once says that it ends the process at once. On Windows the
// same holds for the console's Ctrl-C, Ctrl-Break and close events.
void end_by_termination_signals(void (*before_ending)());

// What asks the process to end: an interrupt (SIGINT, the console's Ctrl-C)
// or any other request.
enum class EndRequest { Interrupt, Other };

// How long after the interrupt that began the ending another interrupt may
// still be the same request delivered twice, as when a signal is sent to a
// process and then to its process group; a person pressing Ctrl-C again
// comes later.
inline constexpr std::chrono::milliseconds kRepeatedInterruptMoment{1000};

// Whether a request that arrives `since_first` after the one that began the
// ending ends the process at once, without waiting for the clean-up: only a
// second interrupt after an interrupt, more than the moment later. Anything
// else arriving again is absorbed, so that the clean-up always finishes.
bool repeat_ends_at_once(EndRequest first, EndRequest repeat,
                         std::chrono::milliseconds since_first);

}  // namespace runner::platform
