// The operating system's error codes: the last one of the calling thread,
// and the I/O error kind that each one names.
#pragma once

#include <string>
#include <system_error>

namespace runner::platform {

// The error of the calling thread's last failed system call: errno on
// POSIX systems, GetLastError on Windows, in the system category.
std::error_code last_os_error();

// The system's own message for a code of the system category, as one line:
// strerror's text on POSIX systems; on Windows FormatMessageW's, in English
// where the system has it, with nothing but its final line break removed.
std::string system_error_message(int code);

// The I/O error kind name (NotFound, PermissionDenied, ...) of a code of the
// system category, "Uncategorized" when it has none.
const char* system_error_kind_name(int code);

// The same for an errno value of the generic category, which C and C++
// libraries use on every system.
const char* errno_kind_name(int code);

// The kind of an errno value that only this system's C library defines,
// "Uncategorized" for any other: what each system's source adds to the
// table of errno_kind_name, which the systems share.
const char* own_errno_kind_name(int code);

}  // namespace runner::platform
