// The two textual forms of an operating-system error that the suite and the
// runner print.
#pragma once

#include <string>
#include <system_error>

namespace runner {

// The error's message: for a code of the system category the system's own
// text, whole (on Windows the C++ library's drops its final period); else
// the category's.
std::string error_message(std::error_code error);

// The system's message and " (os error N)": "No such file or directory (os
// error 2)".
std::string os_error_text(std::error_code error);

// The structured diagnostic form: Os { code: 2, kind: NotFound, message: "No
// such file or directory" }. Errors outside the system category read
// Custom { kind: Other, error: "<message>" }.
std::string io_error_detail(std::error_code error);

// The I/O error kind name of a code of the system category (NotFound,
// PermissionDenied, ...), "Uncategorized" when it has none.
const char* io_error_kind_name(int code);

// The error of the calling thread's last failed system call.
std::error_code last_os_error();

}  // namespace runner
