// What the environment guard does on Windows: the process's environment,
// which holds UTF-16 text, read and written through the runner's seam and
// the tests' setters.
#include <windows.h>

#include <system_error>

#include "runner/io_error.hpp"
#include "runner/platform/environment.hpp"
#include "runner/platform/testing.hpp"
#include "runner/platform/wide_text.hpp"
#include "runner/text.hpp"
#include "test_aids/scoped_variable.hpp"

namespace test_aids {

std::optional<std::string> ScopedVariable::variable_value(const std::string& name) {
  const runner::platform::EnvironmentValue value =
      runner::platform::read_environment_variable(name.c_str());
  switch (value.state) {
    case runner::platform::VariableState::Absent: return std::nullopt;
    case runner::platform::VariableState::NotText: return "\xFF";  // put back as not text
    case runner::platform::VariableState::Text: return value.text;
  }
  return std::nullopt;
}

void ScopedVariable::set_variable(const std::string& name,
                                  const std::optional<std::string>& value) {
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

}  // namespace test_aids
