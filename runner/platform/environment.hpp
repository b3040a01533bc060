// Changes to the process's own environment, for tests that set the
// variables the runner and the suite read.
#pragma once

namespace runner::platform {

// Sets the variable, replacing its value. On Windows an empty value removes
// the variable: the C library there keeps no empty ones.
void set_environment_variable(const char* name, const char* value);

void remove_environment_variable(const char* name);

}  // namespace runner::platform
