/*
 * Lets the state alone decide between text and nullopt, so an empty value still counts as text.
 */
#include "runner/platform/environment.hpp"

namespace runner::platform {

std::optional<std::string> environment_text(const char* name) {
  EnvironmentValue value = read_environment_variable(name);
  if (value.state != VariableState::Text) return std::nullopt;
  return std::move(value.text);
}

}  // namespace runner::platform
