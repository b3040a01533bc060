// The files seam on Windows.
#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "runner/platform/files.hpp"
#include "runner/platform/os_error.hpp"
#include "runner/platform/wide_text.hpp"
#include "runner/platform/write_all_windows.hpp"

namespace runner::platform {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Closes the handle when the scope ends; a failing close of a file written
// to is checked by its writer before that.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (valid()) (void)::CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  // Closes it now: the error of a write that closing reports.
  std::error_code close() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(handle)) return last_os_error();
    return {};
  }

 private:
  HANDLE handle_;
};

// What a handle's file is when it is not on a disk: a device (the null
// device, the console) or a pipe.
NotRegular kind_of_type(DWORD type) {
  if (type == FILE_TYPE_CHAR) return NotRegular::Device;
  if (type == FILE_TYPE_PIPE) return NotRegular::NamedPipe;
  return NotRegular::Other;
}

}  // namespace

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

// The console is written through the standard handles (GetStdHandle), never
// through a descriptor number, so a file opened while one of them is closed
// cannot take its place.
void reserve_standard_descriptors() {}

std::error_code read_file(const std::string& path, std::string& bytes) {
  std::wstring wide_path;
  if (!to_wide(path, wide_path)) return last_os_error();
  Handle file(::CreateFileW(wide_path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  // A directory cannot be opened this way: the system's error says so.
  if (!file.valid()) return last_os_error();
  // Opening a device or a pipe does not wait; reading it might.
  const DWORD type = ::GetFileType(file.get());
  if (type != FILE_TYPE_DISK) return not_a_regular_file(kind_of_type(type));
  // On the heap: scenarios run on worker threads, whose stacks may be small.
  constexpr DWORD kChunk = 64 * 1024;
  const std::unique_ptr<char[]> buffer(new char[kChunk]);
  for (;;) {
    DWORD count = 0;
    if (!::ReadFile(file.get(), buffer.get(), kChunk, &count, nullptr)) return last_os_error();
    if (count == 0) return {};
    bytes.append(buffer.get(), count);
  }
}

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
