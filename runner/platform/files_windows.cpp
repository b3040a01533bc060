#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "runner/platform/files.hpp"
#include "runner/platform/os_error.hpp"
#include "runner/platform/wide_text.hpp"
#include "runner/platform/write_all_windows.hpp"

namespace runner::platform {

std::error_code write_all(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    // At most 1 GiB a call: the count is 32-bit.
    const DWORD chunk =
        bytes.size() < (DWORD{1} << 30) ? static_cast<DWORD>(bytes.size()) : DWORD{1} << 30;
    DWORD written = 0;
    if (!::WriteFile(handle, bytes.data(), chunk, &written, nullptr)) return last_os_error();
    bytes.remove_prefix(written);
  }
  return {};
}

std::FILE* open_file(const std::string& path, const char* mode) {
  // "N" makes the handle not inheritable at the open itself: a child that a
  // parallel test starts in between cannot inherit it.
  std::wstring wide_path;
  std::wstring wide_mode;
  if (!to_wide(path, wide_path) || !to_wide(std::string(mode) + "N", wide_mode)) return nullptr;
  std::FILE* file = ::_wfopen(wide_path.c_str(), wide_mode.c_str());
  // The C library keeps the system's error of a failed open in _doserrno;
  // the calls after it may have changed the last error.
  if (file == nullptr && _doserrno != 0) ::SetLastError(static_cast<DWORD>(_doserrno));
  return file;
}

std::FILE* create_shared_file(const std::string& path) {
  std::wstring wide_path;
  if (!to_wide(path, wide_path)) return nullptr;
  // Not inheritable (no security attributes): no child inherits it.
  const HANDLE handle = ::CreateFileW(wide_path.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  // The descriptor owns the handle, and the stream the descriptor. Either
  // fails only when the C library's tables are full.
  const int descriptor =
      ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (descriptor == -1) {
    ::CloseHandle(handle);
    ::SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return nullptr;
  }
  std::FILE* file = ::_fdopen(descriptor, "wb");
  if (file == nullptr) {
    ::_close(descriptor);
    ::SetLastError(ERROR_TOO_MANY_OPEN_FILES);
  }
  return file;
}

// The console is written through the standard handles (GetStdHandle), never
// through a descriptor number, so a file opened while one of them is closed
// cannot take its place.
void reserve_standard_descriptors() {}

std::error_code replace_file(const std::string& path, std::string_view bytes) {
  // The process id keeps two processes writing the same file apart; a file
  // of that name left by an earlier process of the same id is overwritten.
  std::wstring wide_path;
  std::wstring temporary;
  if (!to_wide(path, wide_path) ||
      !to_wide(path + ".tmp." + std::to_string(::GetCurrentProcessId()), temporary)) {
    return last_os_error();
  }
  // Not inheritable (no security attributes): no child inherits it.
  const HANDLE file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return last_os_error();
  std::error_code error = write_all(file, bytes);
  if (!::CloseHandle(file) && !error) error = last_os_error();
  if (!error && !::MoveFileExW(temporary.c_str(), wide_path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    error = last_os_error();
  }
  // The temporary file is the one thing left to clean up; a failure to
  // remove it changes nothing about the error already reported.
  if (error) (void)::DeleteFileW(temporary.c_str());
  return error;
}

std::error_code remove_file(const std::string& path) {
  std::wstring wide_path;
  if (!to_wide(path, wide_path) || !::DeleteFileW(wide_path.c_str())) return last_os_error();
  return {};
}

}  // namespace runner::platform
