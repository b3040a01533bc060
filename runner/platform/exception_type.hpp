// What the exception being handled is, where only the platform can tell:
// the type of a thrown value that carries no text of its own, and the
// unwinding of a thread that is ending.
#pragma once

#include <string>

namespace runner::platform {

// Inside a catch handler: the readable (demangled) name of the caught
// value's type, "<unknown>" when the platform cannot tell.
std::string current_exception_type_name();

// Inside a catch-all handler: rethrows when what is being handled is the
// unwinding of a thread that is ending (the thread called its exit), which
// must never be stopped, or any other exception that is not C++'s.
void rethrow_if_thread_exit();

}  // namespace runner::platform
