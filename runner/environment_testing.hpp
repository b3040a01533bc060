// An environment for the tests of what reads variables: a map of names to
// values, read the way the environment seam reads the process's, and named
// in a case's failure messages.
#pragma once

#include <map>
#include <string>

#include "runner/platform/environment.hpp"
#include "runner/text.hpp"

namespace runner::testing {

using Variables = std::map<std::string, std::string>;

// Values that are not UTF-8 are set but not text, as on POSIX systems.
inline platform::EnvironmentValue read_variable(const Variables& variables, const char* name) {
  const auto found = variables.find(name);
  if (found == variables.end()) return {};
  if (!is_valid_utf8(found->second)) return {platform::VariableState::NotText, {}};
  return {platform::VariableState::Text, found->second};
}

// "NAME=value " for each variable, in the map's order.
inline std::string label_of(const Variables& variables) {
  std::string label;
  for (const auto& [name, value] : variables) {
    label += name;
    label += '=';
    label += value;
    label += ' ';
  }
  return label;
}

}  // namespace runner::testing
