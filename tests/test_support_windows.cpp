// The test helpers that depend on the system, for Windows.
#include <windows.h>

#include <cwchar>

#include "runner/platform/wide_text.hpp"
#include "tests/test_support.hpp"

namespace test_support {

// GetTempPathW reads TMP first.
const char* temp_dir_variable() { return "TMP"; }

// 0xC0000005 read as signed.
int crash_exit_code() { return -1073741819; }

bool windows_forms() { return true; }

std::vector<std::string> environment_entries() {
  std::vector<std::string> entries;
  const LPWCH block = ::GetEnvironmentStringsW();
  for (const wchar_t* entry = block; entry != nullptr && *entry != L'\0';
       entry += std::wcslen(entry) + 1) {
    entries.push_back(runner::platform::from_wide(entry));
  }
  ::FreeEnvironmentStringsW(block);
  return entries;
}

bool set_by_the_system(std::string_view name) {
  // Wine's loader sets its own variables (and some of those it passes on,
  // such as WINEDLLOVERRIDES) anew in every process; real Windows has none.
  return name.starts_with("WINE") || name == "SystemDrive" || name == "SystemRoot";
}

}  // namespace test_support
