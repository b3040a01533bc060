#include <stdlib.h>

#include "runner/platform/environment.hpp"

namespace runner::platform {

// _putenv_s changes the C library's copy, which getenv reads, and the
// process's, which children inherit. It fails only for a name that is empty
// or holds "=", or without memory: the callers' names are fixed texts.
void set_environment_variable(const char* name, const char* value) {
  (void)::_putenv_s(name, value);
}

void remove_environment_variable(const char* name) { (void)::_putenv_s(name, ""); }

}  // namespace runner::platform
