// The files seam on Windows: only the system's file calls, on handles and wide paths.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "runner/platform/files.hpp"
#include "runner/platform/os_error.hpp"
#include "runner/platform/temporary_files.hpp"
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

std::error_code write_and_close(Handle& file, std::string_view bytes) {
  std::error_code error = write_all(file.get(), bytes);
  const std::error_code closed = file.close();
  return error ? error : closed;
}

// Not inheritable (no security attributes): no child inherits any of these
// handles.

std::error_code replace_by_rename(const std::wstring& wide_path, const std::string& path,
                                  std::string_view bytes) {
  const std::string temporary = temporary_name(path);
  std::wstring wide_temporary;
  if (!to_wide(temporary, wide_temporary)) return last_os_error();
  HANDLE created = INVALID_HANDLE_VALUE;
  // CREATE_NEW: a file or link planted at the name is an error, never
  // written.
  const std::error_code listed = create_listed(temporary, [&]() -> std::error_code {
    created = ::CreateFileW(wide_temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (created == INVALID_HANDLE_VALUE) return last_os_error();
    return {};
  });
  if (listed) return listed;
  Handle file(created);
  std::error_code error = write_and_close(file, bytes);
  // The rename replaces the destination in one step, a link itself rather
  // than what it points at.
  if (!error &&
      !::MoveFileExW(wide_temporary.c_str(), wide_path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    error = last_os_error();
  }
  // The temporary file is the one thing left to clean up; a failure to
  // remove it changes nothing about the error already reported.
  if (error) (void)::DeleteFileW(wide_temporary.c_str());
  unlist(temporary);
  return error;
}

std::error_code write_in_place(const std::wstring& wide_path, std::string_view bytes) {
  // OPEN_EXISTING: nothing is created through a link that points nowhere.
  Handle file(::CreateFileW(wide_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return last_os_error();
  // Only a file on a disk has former bytes to drop; the null device or a
  // pipe takes no truncation.
  if (::GetFileType(file.get()) == FILE_TYPE_DISK && !::SetEndOfFile(file.get())) {
    return last_os_error();
  }
  return write_and_close(file, bytes);
}

// What stands at a path, without following a link.
struct Entry {
  DWORD type = FILE_TYPE_UNKNOWN;
  DWORD attributes = 0;  // 0 where the system keeps none (a device)
  std::optional<FileIdentity> identity;
};

Entry look_at(HANDLE handle) {
  Entry entry;
  entry.type = ::GetFileType(handle);
  BY_HANDLE_FILE_INFORMATION information{};
  if (entry.type == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &information)) {
    entry.attributes = information.dwFileAttributes;
    entry.identity =
        FileIdentity{information.dwVolumeSerialNumber,
                     (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
  }
  return entry;
}

bool is_link(const Entry& entry) { return (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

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

std::error_code write_file(const std::string& path, std::string_view bytes, LinkHandling links) {
  std::wstring wide_path;
  if (!to_wide(path, wide_path)) return last_os_error();
  // Opened for no access at all, only to see what stands there.
  Handle existing(::CreateFileW(wide_path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                nullptr));
  if (!existing.valid()) {
    if (::GetLastError() != ERROR_FILE_NOT_FOUND) return last_os_error();
    return replace_by_rename(wide_path, path, bytes);
  }
  const Entry entry = look_at(existing.get());
  (void)existing.close();  // only looked at
  // Between this look and the rename another entry may take the name; only
  // someone who may write the directory can do that, and could replace the
  // destination anyway.
  if (entry.type != FILE_TYPE_DISK) return write_in_place(wide_path, bytes);
  if (is_link(entry)) {
    if (links == LinkHandling::ReplaceLink) return replace_by_rename(wide_path, path, bytes);
    return write_in_place(wide_path, bytes);
  }
  // A directory refuses to be opened for writing: that is the error.
  if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return write_in_place(wide_path, bytes);
  return replace_by_rename(wide_path, path, bytes);
}

std::error_code create_new_file(const std::string& path, std::optional<FileIdentity>& created) {
  created.reset();
  std::wstring wide_path;
  if (!to_wide(path, wide_path)) return last_os_error();
  // CREATE_NEW fails wherever any entry stands, a link too.
  Handle file(::CreateFileW(wide_path.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.valid()) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return {};
    return last_os_error();
  }
  // A device name (NUL) opens the device whatever the disposition says:
  // nothing was created then.
  const Entry entry = look_at(file.get());
  if (entry.type != FILE_TYPE_DISK || !entry.identity) return {};
  created = entry.identity;
  return file.close();
}

std::error_code remove_created_file(const std::string& path, const FileIdentity& created) {
  std::wstring wide_path;
  if (!to_wide(path, wide_path)) return last_os_error();
  // Removed through the very handle that was compared, so no other entry
  // can take the name in between.
  Handle file(::CreateFileW(wide_path.c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                            OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) return last_os_error();
  const Entry entry = look_at(file.get());
  if (entry.type != FILE_TYPE_DISK || entry.identity != created) return not_the_created_file();
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  if (!::SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition,
                                    sizeof disposition)) {
    return last_os_error();
  }
  return file.close();
}

std::error_code remove_file(const std::string& path) {
  std::wstring wide_path;
  if (!to_wide(path, wide_path) || !::DeleteFileW(wide_path.c_str())) return last_os_error();
  return {};
}

}  // namespace runner::platform
