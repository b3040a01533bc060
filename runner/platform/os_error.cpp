/*
 * Turns an errno value into the name of its I/O error kind through one switch, and hands any value
 * without a case here to own_errno_kind_name, which each system's source defines. On POSIX systems
 * system_error_kind_name forwards straight to this table, while on Windows it has a table of its
 * own for Win32 codes. The names are string literals, so callers have nothing to free.
 */
#include "runner/platform/os_error.hpp"

#include <cerrno>

namespace runner::platform {

// The errno values that the C libraries of every system built for here
// define; a system's own source names the kinds of those only its library
// has.
const char* errno_kind_name(int code) {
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
    // On Linux EWOULDBLOCK is the same number, so a case of its own would be a duplicate label
    // there.
    case EAGAIN: return "WouldBlock";
    case ENOTDIR: return "NotADirectory";
    case EISDIR: return "IsADirectory";
    case ENOTEMPTY: return "DirectoryNotEmpty";
    case EROFS: return "ReadOnlyFilesystem";
    case ELOOP: return "FilesystemLoop";
    case EINVAL: return "InvalidInput";
    case ETIMEDOUT: return "TimedOut";
    case ENOSPC: return "StorageFull";
    case ESPIPE: return "NotSeekable";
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
    // ESTALE, for example, gets StaleNetworkFileHandle from the POSIX source; a value that neither
    // switch lists, 0 included, ends as Uncategorized, never as null.
    default: return own_errno_kind_name(code);
  }
}

}  // namespace runner::platform
