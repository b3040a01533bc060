#include <stdlib.h>

#include "runner/platform/environment.hpp"

namespace runner::platform {

// Both fail only for a name that is empty or holds "=", or without memory:
// the callers' names are fixed texts.
void set_environment_variable(const char* name, const char* value) {
  (void)::setenv(name, value, 1);
}

void remove_environment_variable(const char* name) { (void)::unsetenv(name); }

}  // namespace runner::platform
