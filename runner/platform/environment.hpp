// The process's environment: what a variable holds, read the same way on
// every system. Only tests change it (platform/testing.hpp).
#pragma once

#include <optional>
#include <string>

namespace runner::platform {

// What a variable holds: nothing, a value that is not valid text, or text.
enum class VariableState { Absent, NotText, Text };

struct EnvironmentValue {
  VariableState state = VariableState::Absent;
  std::string text;  // UTF-8; empty unless the state is Text
};

// The variable as the process's environment holds it now. On POSIX systems
// its bytes, text when they are valid UTF-8. On Windows its UTF-16 value,
// read wide because the C library's narrow copy has already replaced an
// unpaired surrogate with U+FFFD; text when it holds none.
EnvironmentValue read_environment_variable(const char* name);

// The variable's value when it is text; nullopt when it is unset or its
// value is not text, which count alike.
std::optional<std::string> environment_text(const char* name);

}  // namespace runner::platform
