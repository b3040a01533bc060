// The handling of a failure that ends the whole process while tests run with
// captured output: what the failing thread's test printed so far goes to
// standard output before the failure report goes to standard error, so that
// it is not lost with the process.
#pragma once

namespace runner {

// Puts the handling in front of the process's terminate handler.
void install_terminate_hook();

// Puts the previous terminate handler back; nothing when none was installed.
void remove_terminate_hook();

}  // namespace runner
