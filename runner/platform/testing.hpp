// What the runner's own tests need to see of the operating system beyond
// the seams: linked into test programs only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace runner::platform::testing {

// The calling process's id.
std::uint64_t current_process_id();

// The size of the calling thread's stack, in bytes; 0 when it cannot be
// told.
std::size_t current_thread_stack_size();

// The calling thread's name as the operating system keeps it.
std::string current_thread_os_name();

// Why a thread cannot end itself the way a test's thread might here (its
// stack unwound), or nullptr when end_current_thread does that.
const char* why_threads_cannot_end_themselves();
[[noreturn]] void end_current_thread();

// Why the environment here cannot hold an empty value or bytes that are not
// UTF-8, or nullptr when it holds them as they are set.
const char* why_environment_holds_only_text();

// Sets the variable, replacing its value. On Windows an empty value removes
// the variable: the C library there keeps no empty ones.
void set_environment_variable(const char* name, const char* value);

void remove_environment_variable(const char* name);

// Gives the variable a value that the environment holds but that is not
// valid text, as a process started with it would hold it: bytes that are
// not UTF-8 on POSIX systems; on Windows UTF-16 with an unpaired surrogate,
// which the C library's narrow copy holds with U+FFFD in its place.
// remove_environment_variable removes it.
void set_environment_variable_not_text(const char* name);

// The system's own message for an error code of the system category, asked
// of the system here and not through the runner's seam: FormatMessageW's
// English text without its final line break on Windows, strerror's
// elsewhere.
std::string message_of_the_system(int code);

// Why a command line here cannot carry bytes that are not UTF-8 to a
// program, or nullptr when it can.
const char* why_command_lines_hold_only_text();

// Why the build machine's own programs (its python3, its shell) cannot be
// run from this test program, or nullptr when they can.
const char* why_build_machine_programs_cannot_run();

}  // namespace runner::platform::testing
