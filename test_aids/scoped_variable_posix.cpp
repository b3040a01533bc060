// What the environment guard does on POSIX systems: a value's bytes as
// they are, whatever they are.
#include <stdlib.h>

#include <cstdlib>

#include "test_aids/scoped_variable.hpp"

namespace test_aids {

std::optional<std::string> ScopedVariable::variable_value(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return value;
}

void ScopedVariable::set_variable(const std::string& name,
                                  const std::optional<std::string>& value) {
  if (value) {
    (void)::setenv(name.c_str(), value->c_str(), 1);
  } else {
    (void)::unsetenv(name.c_str());
  }
}

}  // namespace test_aids
