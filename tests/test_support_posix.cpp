// The test helpers that depend on the system, for POSIX systems.
#include "tests/test_support.hpp"

#include <stdlib.h>

#include <cstdlib>

extern char** environ;

namespace test_support {

std::optional<std::string> variable_value(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return value;
}

// The bytes as they are, whatever they are.
void set_variable(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    (void)::setenv(name.c_str(), value->c_str(), 1);
  } else {
    (void)::unsetenv(name.c_str());
  }
}

const char* temp_dir_variable() { return "TMPDIR"; }

int crash_exit_code() { return -1; }

bool windows_forms() { return false; }

std::vector<std::string> environment_entries() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  return entries;
}

bool set_by_the_system(std::string_view) { return false; }

}  // namespace test_support
