// The test helpers that depend on the system, for Windows.
#include <windows.h>

#include <cwchar>

#include <system_error>

#include "runner/io_error.hpp"
#include "runner/platform/environment.hpp"
#include "runner/platform/testing.hpp"
#include "runner/platform/wide_text.hpp"
#include "runner/text.hpp"
#include "tests/test_support.hpp"

namespace test_support {

std::optional<std::string> variable_value(const std::string& name) {
  const runner::platform::EnvironmentValue value =
      runner::platform::read_environment_variable(name.c_str());
  switch (value.state) {
    case runner::platform::VariableState::Absent: return std::nullopt;
    case runner::platform::VariableState::NotText: return "\xFF";  // put back as not text
    case runner::platform::VariableState::Text: return value.text;
  }
  return std::nullopt;
}

void set_variable(const std::string& name, const std::optional<std::string>& value) {
  if (!value) {
    runner::platform::testing::remove_environment_variable(name.c_str());
  } else if (!runner::is_valid_utf8(*value)) {
    runner::platform::testing::set_environment_variable_not_text(name.c_str());
  } else if (value->empty()) {
    // The C library's copy would drop it: in the process's environment
    // alone, where the project reads it.
    runner::platform::testing::remove_environment_variable(name.c_str());
    std::wstring wide_name;
    if (!runner::platform::to_wide(name, wide_name) ||
        !::SetEnvironmentVariableW(wide_name.c_str(), L"")) {
      throw std::system_error(runner::last_os_error(), "cannot set " + name);
    }
  } else {
    runner::platform::testing::set_environment_variable(name.c_str(), value->c_str());
  }
}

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
