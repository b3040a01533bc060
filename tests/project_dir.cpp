// The project directory of a suite built by CMake: fixed at build time.
#include "tests/vesk_fixture.hpp"

#ifndef GOLDEN_VESK_PROJECT_DIR
#error "GOLDEN_VESK_PROJECT_DIR must name the project's root directory"
#endif

namespace golden {

// With the platform's separators: the build gives the directory in CMake's
// form, with forward slashes on Windows too.
std::filesystem::path project_dir() {
  return std::filesystem::path(GOLDEN_VESK_PROJECT_DIR).make_preferred();
}

}  // namespace golden
