// The environment seam on POSIX systems, where variables are bytes: only reading them.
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

}  // namespace runner::platform
