// The environment of POSIX systems: variables are bytes.
#include <stdlib.h>

#include "runner/platform/environment.hpp"
#include "runner/text.hpp"

namespace runner::platform {

EnvironmentValue read_environment_variable(const char* name) {
  const char* value = ::getenv(name);
  if (value == nullptr) return {};
  if (!is_valid_utf8(value)) return {VariableState::NotText, {}};
  return {VariableState::Text, value};
}

// Both fail only for a name that is empty or holds "=", or without memory:
// the callers' names are fixed texts.
void set_environment_variable(const char* name, const char* value) {
  (void)::setenv(name, value, 1);
}

void remove_environment_variable(const char* name) { (void)::unsetenv(name); }

}  // namespace runner::platform
