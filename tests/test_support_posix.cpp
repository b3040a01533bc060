// The test helpers that depend on the system, for POSIX systems.
#include "tests/test_support.hpp"

extern char** environ;

namespace test_support {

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
