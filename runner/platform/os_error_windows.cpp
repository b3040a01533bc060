// The error seam on Windows: Win32 codes, their texts and kinds; errno's table is in os_error.cpp.
#include <windows.h>

#include <string>

#include "runner/platform/os_error.hpp"
#include "runner/platform/wide_text.hpp"

namespace runner::platform {
namespace {

// Missing from the headers of mingw-w64 10.
constexpr DWORD kErrorDiskQuotaExceeded = 1295;

// FormatMessageW's text in the language asked for, or empty when it has none.
std::wstring formatted_message(DWORD code, DWORD language) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
      nullptr, code, language, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (buffer == nullptr) return {};
  std::wstring text(buffer, length);
  ::LocalFree(buffer);
  return text;
}

}  // namespace

// The C++ library's error_code::message drops the text's final period, so
// the text comes from the system itself.
std::string system_error_message(int code) {
  const DWORD error = static_cast<DWORD>(code);
  std::wstring text = formatted_message(error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  if (text.empty()) text = formatted_message(error, 0);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
  // A code the system has no text for still gets one.
  if (text.empty()) return std::system_category().message(code);
  return from_wide(text);
}

std::error_code last_os_error() {
  return {static_cast<int>(::GetLastError()), std::system_category()};
}

// Win32 error codes, as Windows programs group them into kinds.
const char* system_error_kind_name(int code) {
  switch (static_cast<DWORD>(code)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return "NotFound";
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD: return "PermissionDenied";
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: return "AlreadyExists";
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return "BrokenPipe";
    case ERROR_INVALID_PARAMETER: return "InvalidInput";
    case ERROR_DIRECTORY: return "NotADirectory";
    case ERROR_DIR_NOT_EMPTY: return "DirectoryNotEmpty";
    case ERROR_WRITE_PROTECT: return "ReadOnlyFilesystem";
    case ERROR_CANT_RESOLVE_FILENAME: return "FilesystemLoop";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "StorageFull";
    case ERROR_SEEK_ON_DEVICE: return "NotSeekable";
    case kErrorDiskQuotaExceeded: return "FilesystemQuotaExceeded";
    case ERROR_FILE_TOO_LARGE: return "FileTooLarge";
    case ERROR_BUSY:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return "ResourceBusy";
    case ERROR_POSSIBLE_DEADLOCK: return "Deadlock";
    case ERROR_NOT_SAME_DEVICE: return "CrossesDevices";
    case ERROR_TOO_MANY_LINKS: return "TooManyLinks";
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE: return "InvalidFilename";
    case ERROR_TIMEOUT:
    case ERROR_SEM_TIMEOUT:
    case WAIT_TIMEOUT: return "TimedOut";
    case ERROR_OPERATION_ABORTED: return "Interrupted";
    case ERROR_CALL_NOT_IMPLEMENTED: return "Unsupported";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return "OutOfMemory";
    case ERROR_NO_UNICODE_TRANSLATION: return "InvalidData";
    default: return "Uncategorized";
  }
}

// The C library here defines every errno value that has a kind but two
// (ESTALE and EDQUOT), and none of its own.
const char* own_errno_kind_name(int /*code*/) { return "Uncategorized"; }

}  // namespace runner::platform
