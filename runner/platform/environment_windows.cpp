// The environment seam on Windows: only reading variables, UTF-16 text or nearly so.
#include <windows.h>

#include <string>

#include "runner/platform/environment.hpp"
#include "runner/platform/os_error.hpp"
#include "runner/platform/wide_text.hpp"

namespace runner::platform {

// Read from the process's environment block itself, which the system's
// functions and child processes see: getenv reads the C library's copy,
// converted to UTF-8 with each unpaired surrogate made U+FFFD, so that a
// value that is not text would pass for text there.
EnvironmentValue read_environment_variable(const char* name) {
  std::wstring wide_name;
  // The callers' names are fixed texts.
  if (!to_wide(name, wide_name)) return {};
  std::wstring value(128, L'\0');
  for (;;) {
    // An empty value gives 0 as an unset one does, and leaves the last
    // error alone.
    ::SetLastError(ERROR_SUCCESS);
    const DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                                   static_cast<DWORD>(value.size()));
    if (length == 0) {
      // Unset (ERROR_ENVVAR_NOT_FOUND), or nothing that can be read.
      if (last_os_error().value() != ERROR_SUCCESS) return {};
      value.clear();
      break;
    }
    if (length < value.size()) {
      value.resize(length);
      break;
    }
    // Too small: the length asked for counts the terminating null. The
    // value may grow again before the next call; the loop then goes round.
    value.resize(length);
  }
  if (!is_valid_utf16(value)) return {VariableState::NotText, {}};
  return {VariableState::Text, from_wide(value)};
}

}  // namespace runner::platform
