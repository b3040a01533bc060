// Windows: the C++ library's directory iteration under mingw-w64 cannot go
// past MAX_PATH characters (it lists the current directory instead, and
// std::filesystem::remove_all never ends), so the directories are listed
// with the system's own search and removed through handles.
#include <windows.h>

#include <filesystem>

#include "standin/state_dirs.hpp"
#include "tests/platform/paths.hpp"
#include "tests/platform/tree_removal_windows.hpp"

namespace fs = std::filesystem;

std::vector<std::string> directory_names(const fs::path& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileExW((dir.native() + L"\\*").c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
  // A missing directory simply holds nothing.
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring_view name = found.cFileName;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && name != L"." && name != L"..") {
      names.push_back(fs::path(name).string());
    }
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

std::error_code remove_directory_tree(const fs::path& dir) {
  return golden::platform::remove_tree_reporting(golden::platform::utf8_text(dir));
}
