// Removing a directory tree on Windows: each entry is opened by its handle
// relative to its directory's and deleted through that handle, so no path
// longer than the top's is ever formed. (The C++ library's directory
// iteration under mingw-w64 makes each directory's full path in a buffer of
// MAX_PATH characters, and past that lists the current directory instead:
// std::filesystem::remove_all never ends on such a tree.)
#include "tests/platform/tree_removal_windows.hpp"

#include <windows.h>
// After windows.h, which it needs.
#include <winternl.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runner/io_error.hpp"
#include "runner/platform/wide_text.hpp"
#include "tests/platform/handle_windows.hpp"

namespace golden::platform {
namespace {

using runner::platform::from_wide;
using runner::platform::to_wide;

// Another try at a directory whose removal failed because something was
// added to it meanwhile.
constexpr int kPasses = 3;

// What the removal asks of every entry it opens: enough to list it, read
// and change its attributes, and delete it.
constexpr ACCESS_MASK kEntryAccess =
    DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::error_code system_error(DWORD code) {
  return {static_cast<int>(code), std::system_category()};
}

// An entry that is no longer there was removed by someone else: no error.
bool is_gone(const std::error_code& error) {
  return error.value() == ERROR_FILE_NOT_FOUND || error.value() == ERROR_PATH_NOT_FOUND;
}

// Opens `name` inside the directory open on `parent`, never following a
// reparse point (a junction or a symbolic link is opened as itself): the
// name is looked up in that directory, whatever became of its path.
Handle open_entry(HANDLE parent, const std::wstring& name, std::error_code& error) {
  UNICODE_STRING text{};
  text.Buffer = const_cast<PWSTR>(name.c_str());
  text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  text.MaximumLength = text.Length;
  OBJECT_ATTRIBUTES attributes{};
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, parent, nullptr);
  IO_STATUS_BLOCK status{};
  HANDLE handle = nullptr;
  const NTSTATUS result = ::NtCreateFile(
      &handle, kEntryAccess, &attributes, &status, nullptr, 0, kShareAll, FILE_OPEN,
      FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr,
      0);
  if (NT_SUCCESS(result)) return Handle(handle);
  error = system_error(::RtlNtStatusToDosError(result));
  return Handle();
}

// A second handle on the same object, for the listing; the first deletes it.
Handle reopen(HANDLE handle) {
  const HANDLE again = ::ReOpenFile(handle, kEntryAccess, kShareAll,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
  return Handle(again == INVALID_HANDLE_VALUE ? nullptr : again);
}

Handle open_path(const std::wstring& path) {
  const HANDLE handle =
      ::CreateFileW(path.c_str(), kEntryAccess, kShareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  return Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// A directory to go into: a directory that is no reparse point.
bool is_plain_directory(HANDLE handle) {
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info)) {
    return false;
  }
  return (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// Deletes what the handle is open on, a link as the link: the read-only
// attribute, which would refuse it, is cleared first. The entry goes when
// the handle closes. A directory that is not empty is refused.
std::error_code delete_by_handle(HANDLE handle) {
  FILE_BASIC_INFO basic{};
  if (::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) &&
      (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    basic.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    // FILE_ATTRIBUTE_NORMAL stands alone: zero would mean "unchanged".
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    // A failure here shows as the deletion's own below.
    (void)::SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
  }
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  if (!::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                    sizeof disposition)) {
    return runner::last_os_error();
  }
  return {};
}

// The names in the directory, "." and ".." left out. A directory that
// cannot be read gives those read so far, and the error.
std::vector<std::wstring> list_entries(HANDLE directory, std::error_code& error) {
  std::vector<std::wstring> names;
  constexpr DWORD kBufferSize = 64 * 1024;
  const std::unique_ptr<char[]> buffer(new char[kBufferSize]);
  // The first call starts the listing over, for the later passes.
  FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
  while (::GetFileInformationByHandleEx(directory, kind, buffer.get(), kBufferSize)) {
    kind = FileIdBothDirectoryInfo;
    const char* entry = buffer.get();
    for (;;) {
      FILE_ID_BOTH_DIR_INFO info;
      std::memcpy(&info, entry, sizeof info);
      const auto* name_start = entry + offsetof(FILE_ID_BOTH_DIR_INFO, FileName);
      std::wstring name(info.FileNameLength / sizeof(wchar_t), L'\0');
      std::memcpy(name.data(), name_start, info.FileNameLength);
      if (name != L"." && name != L"..") names.push_back(std::move(name));
      if (info.NextEntryOffset == 0) break;
      entry += info.NextEntryOffset;
    }
  }
  if (::GetLastError() != ERROR_NO_MORE_FILES) error = runner::last_os_error();
  return names;
}

// One directory on the way down: its handle, its name in its parent, its
// entries and how far they have been handled.
struct Level {
  Handle handle;
  std::wstring name;
  std::vector<std::wstring> entries;
  std::size_t next = 0;
  int passes = 0;
};

class TreeRemoval {
 public:
  explicit TreeRemoval(DescentProbe probe) : probe_(probe) {}

  // Empties the directory open on `top`. Every level stays open until it is
  // left, so no path is ever formed: depth is not limited by its length.
  void empty(Handle top) {
    Level root;
    root.handle = std::move(top);
    levels_.push_back(std::move(root));
    while (!levels_.empty()) {
      Level& level = levels_.back();
      if (level.next == level.entries.size()) {
        if (level.passes < kPasses && (level.passes == 0 || !level.entries.empty())) {
          ++level.passes;
          std::error_code error;
          level.entries = list_entries(level.handle.get(), error);
          level.next = 0;
          note(error);
          if (!level.entries.empty()) continue;
        }
        leave();
        continue;
      }
      const std::wstring name = level.entries[level.next++];
      visit(level, name);
    }
  }

  // The first error met, if any.
  std::error_code first_error() const { return first_error_; }

 private:
  void note(const std::error_code& error) {
    if (error && !is_gone(error) && !first_error_) first_error_ = error;
  }

  void visit(Level& parent, const std::wstring& name) {
    std::error_code error;
    Handle entry = open_entry(parent.handle.get(), name, error);
    if (!entry) {
      note(error);
      return;
    }
    // Anything but a plain directory goes at once: a junction or a symbolic
    // link is deleted as the link, never entered.
    if (!is_plain_directory(entry.get())) {
      note(delete_by_handle(entry.get()));
      return;
    }
    if (probe_.before_descent != nullptr) {
      entry.reset();
      probe_.before_descent(probe_.context, from_wide(name));
      // Opened again, as the removal would meet it now.
      entry = open_entry(parent.handle.get(), name, error);
      if (!entry) {
        note(error);
        return;
      }
      if (!is_plain_directory(entry.get())) {
        note(delete_by_handle(entry.get()));
        return;
      }
    }
    Level child;
    child.handle = std::move(entry);
    child.name = name;
    levels_.push_back(std::move(child));
  }

  // Leaves the innermost directory, emptied as far as it goes, and deletes
  // it (one that could not be emptied stays). The root is left to the
  // caller.
  void leave() {
    Level done = std::move(levels_.back());
    levels_.pop_back();
    if (!levels_.empty()) note(delete_by_handle(done.handle.get()));
  }

  DescentProbe probe_;
  std::vector<Level> levels_;
  std::error_code first_error_;
};

}  // namespace

std::error_code remove_tree_reporting(const std::string& path, DescentProbe probe) noexcept {
  std::wstring wide;
  try {
    if (path.empty()) return {};  // names nothing
    if (!to_wide(path, wide)) return runner::last_os_error();
  } catch (...) {
    return system_error(ERROR_NOT_ENOUGH_MEMORY);  // nothing is removed
  }
  Handle top = open_path(wide);
  if (!top) {
    const std::error_code error = runner::last_os_error();
    return is_gone(error) ? std::error_code() : error;
  }
  // A link put in the directory's place, or a file: delete just that.
  if (!is_plain_directory(top.get())) return delete_by_handle(top.get());
  TreeRemoval removal(probe);
  std::error_code error;
  try {
    if (Handle listing = reopen(top.get())) {
      removal.empty(std::move(listing));
    } else {
      error = runner::last_os_error();
    }
  } catch (...) {
    // Out of memory for the list of names: whatever is left stays, as with
    // any other error of the removal.
    error = system_error(ERROR_NOT_ENOUGH_MEMORY);
  }
  const std::error_code top_error = delete_by_handle(top.get());
  if (!top_error) return {};
  // Why the directory could not be emptied says more than that it is not.
  if (removal.first_error()) return removal.first_error();
  return error ? error : top_error;
}

}  // namespace golden::platform
