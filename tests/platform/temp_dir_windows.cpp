#include <windows.h>
// After windows.h, which they need.
#include <bcrypt.h>
#include <winternl.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runner/io_error.hpp"
#include "runner/platform/environment.hpp"
#include "runner/platform/wide_text.hpp"
#include "tests/platform/handle_windows.hpp"
#include "tests/platform/temp_dir.hpp"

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

// Opens `name` inside the directory open on `parent`, never following a
// reparse point (a junction or a symbolic link is opened as itself): the
// name is looked up in that directory, whatever became of its path.
Handle open_entry(HANDLE parent, const std::wstring& name) {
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
  return Handle(NT_SUCCESS(result) ? handle : nullptr);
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
// the handle closes. Best effort.
void delete_by_handle(HANDLE handle) {
  FILE_BASIC_INFO basic{};
  if (::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) &&
      (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    basic.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    // FILE_ATTRIBUTE_NORMAL stands alone: zero would mean "unchanged".
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    (void)::SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
  }
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  (void)::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
}

// The names in the directory, "." and ".." left out. A directory that
// cannot be read gives none; its removal then fails, and it stays.
std::vector<std::wstring> list_entries(HANDLE directory) {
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
          level.entries = list_entries(level.handle.get());
          level.next = 0;
          if (!level.entries.empty()) continue;
        }
        leave();
        continue;
      }
      const std::wstring name = level.entries[level.next++];
      visit(level, name);
    }
  }

 private:
  void visit(Level& parent, const std::wstring& name) {
    Handle entry = open_entry(parent.handle.get(), name);
    if (!entry) return;
    // Anything but a plain directory goes at once: a junction or a symbolic
    // link is deleted as the link, never entered.
    if (!is_plain_directory(entry.get())) {
      delete_by_handle(entry.get());
      return;
    }
    if (probe_.before_descent != nullptr) {
      entry.reset();
      probe_.before_descent(probe_.context, from_wide(name));
      // Opened again, as the removal would meet it now.
      entry = open_entry(parent.handle.get(), name);
      if (!entry) return;
      if (!is_plain_directory(entry.get())) {
        delete_by_handle(entry.get());
        return;
      }
    }
    Level child;
    child.handle = std::move(entry);
    child.name = name;
    levels_.push_back(std::move(child));
  }

  // Leaves the innermost directory, emptied as far as it goes, and deletes
  // it (best effort: one that could not be emptied stays). The root is left
  // to the caller.
  void leave() {
    Level done = std::move(levels_.back());
    levels_.pop_back();
    if (!levels_.empty()) delete_by_handle(done.handle.get());
  }

  DescentProbe probe_;
  std::vector<Level> levels_;
};

using GetTempPath2Function = DWORD(WINAPI*)(DWORD, LPWSTR);

// Windows 11's GetTempPath2W, which gives processes running as SYSTEM a
// directory of their own; looked up, as older systems (and Wine 8) lack it.
GetTempPath2Function get_temp_path2() {
  const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  const FARPROC found = kernel == nullptr ? nullptr : ::GetProcAddress(kernel, "GetTempPath2W");
  GetTempPath2Function typed = nullptr;
  std::memcpy(&typed, &found, sizeof typed);
  return typed;
}

// A name part nobody can guess: 16 random bytes from the system's
// generator, in hexadecimal.
std::error_code random_suffix(std::string& suffix) {
  unsigned char bytes[16];
  const NTSTATUS status =
      ::BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (!BCRYPT_SUCCESS(status)) return {ERROR_GEN_FAILURE, std::system_category()};
  constexpr char kDigits[] = "0123456789abcdef";
  suffix.clear();
  for (const unsigned char byte : bytes) {
    suffix += kDigits[byte >> 4];
    suffix += kDigits[byte & 0xF];
  }
  return {};
}

}  // namespace

std::string system_temp_dir() {
  // A build system that runs the suite as its test (Bazel) names the test's
  // own temporary directory in TEST_TMPDIR, and cleans it up afterwards.
  // UTF-8, as every program carries the UTF-8 code-page manifest.
  std::optional<std::string> test_tmpdir = runner::platform::environment_text("TEST_TMPDIR");
  if (test_tmpdir && !test_tmpdir->empty()) return std::move(*test_tmpdir);
  wchar_t path[MAX_PATH + 2] = {};
  const GetTempPath2Function path2 = get_temp_path2();
  const DWORD length =
      path2 != nullptr ? path2(MAX_PATH + 1, path) : ::GetTempPathW(MAX_PATH + 1, path);
  return length == 0 || length > MAX_PATH + 1 ? std::string() : from_wide({path, length});
}

// The directory takes the access rules of the user's temporary directory,
// which only the user and the system's administrators may read.
std::error_code make_temp_dir(std::string_view prefix, std::string& path) {
  std::string base = system_temp_dir();
  if (base.empty()) return runner::last_os_error();
  if (base.back() != '\\' && base.back() != '/') base += '\\';
  base += prefix;
  // A name taken meanwhile is tried again with another suffix.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string suffix;
    if (auto error = random_suffix(suffix)) return error;
    const std::string candidate = base + suffix;
    std::wstring wide;
    if (!to_wide(candidate, wide)) return runner::last_os_error();
    if (::CreateDirectoryW(wide.c_str(), nullptr)) {
      path = candidate;
      return {};
    }
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return runner::last_os_error();
  }
  return {ERROR_ALREADY_EXISTS, std::system_category()};
}

void remove_tree(const std::string& path, DescentProbe probe) noexcept {
  std::wstring wide;
  try {
    if (path.empty() || !to_wide(path, wide)) return;
  } catch (...) {
    return;  // out of memory for the path: nothing is removed
  }
  Handle top = open_path(wide);
  if (!top) return;
  // A link put in the directory's place, or a file: delete just that.
  if (!is_plain_directory(top.get())) {
    delete_by_handle(top.get());
    return;
  }
  try {
    if (Handle listing = reopen(top.get())) TreeRemoval(probe).empty(std::move(listing));
  } catch (...) {
    // Out of memory for the list of names: whatever is left stays, as with
    // any other error of the removal.
  }
  delete_by_handle(top.get());
}

}  // namespace golden::platform
