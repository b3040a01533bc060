#include "runner/io_error.hpp"

#include <cerrno>
#include <cstring>

namespace runner {
namespace {

std::string system_message(int code) {
  // strerror_r may return its own static text (GNU) or fill the buffer (XSI);
  // std::system_category().message gives the same text portably.
  return std::system_category().message(code);
}

std::string debug_quoted(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

}  // namespace

const char* io_error_kind_name(int code) {
  switch (code) {
    case ENOENT: return "NotFound";
    case EPERM:
    case EACCES: return "PermissionDenied";
    case ECONNREFUSED: return "ConnectionRefused";
    case ECONNRESET: return "ConnectionReset";
    case EHOSTUNREACH: return "HostUnreachable";
    case ENETUNREACH: return "NetworkUnreachable";
    case ECONNABORTED: return "ConnectionAborted";
    case ENOTCONN: return "NotConnected";
    case EADDRINUSE: return "AddrInUse";
    case EADDRNOTAVAIL: return "AddrNotAvailable";
    case ENETDOWN: return "NetworkDown";
    case EPIPE: return "BrokenPipe";
    case EEXIST: return "AlreadyExists";
    case EAGAIN: return "WouldBlock";
    case ENOTDIR: return "NotADirectory";
    case EISDIR: return "IsADirectory";
    case ENOTEMPTY: return "DirectoryNotEmpty";
    case EROFS: return "ReadOnlyFilesystem";
    case ELOOP: return "FilesystemLoop";
    case ESTALE: return "StaleNetworkFileHandle";
    case EINVAL: return "InvalidInput";
    case ETIMEDOUT: return "TimedOut";
    case ENOSPC: return "StorageFull";
    case ESPIPE: return "NotSeekable";
    case EDQUOT: return "FilesystemQuotaExceeded";
    case EFBIG: return "FileTooLarge";
    case EBUSY: return "ResourceBusy";
    case ETXTBSY: return "ExecutableFileBusy";
    case EDEADLK: return "Deadlock";
    case EXDEV: return "CrossesDevices";
    case EMLINK: return "TooManyLinks";
    case ENAMETOOLONG: return "InvalidFilename";
    case E2BIG: return "ArgumentListTooLong";
    case EINTR: return "Interrupted";
    case ENOSYS: return "Unsupported";
    case ENOMEM: return "OutOfMemory";
    default: return "Uncategorized";
  }
}

std::string os_error_text(std::error_code error) {
  if (error.category() != std::system_category() && error.category() != std::generic_category()) {
    return error.message();
  }
  return system_message(error.value()) + " (os error " + std::to_string(error.value()) + ")";
}

std::string io_error_detail(std::error_code error) {
  if (error.category() != std::system_category() && error.category() != std::generic_category()) {
    return "Custom { kind: Other, error: " + debug_quoted(error.message()) + " }";
  }
  return "Os { code: " + std::to_string(error.value()) +
         ", kind: " + io_error_kind_name(error.value()) +
         ", message: " + debug_quoted(system_message(error.value())) + " }";
}

std::error_code last_os_error() { return {errno, std::system_category()}; }

}  // namespace runner
