// The error seam on POSIX systems: errno, its texts and the kinds of its own values only.
#include <cerrno>

#include "runner/platform/os_error.hpp"

namespace runner::platform {

std::error_code last_os_error() { return {errno, std::system_category()}; }

// error_code::message gives strerror's text, thread-safely.
std::string system_error_message(int code) { return std::system_category().message(code); }

// The system's own codes are errno values here.
const char* system_error_kind_name(int code) { return errno_kind_name(code); }

// Codes that the C library of Windows leaves out.
const char* own_errno_kind_name(int code) {
  switch (code) {
    case ESTALE: return "StaleNetworkFileHandle";
    case EDQUOT: return "FilesystemQuotaExceeded";
    default: return "Uncategorized";
  }
}

}  // namespace runner::platform
