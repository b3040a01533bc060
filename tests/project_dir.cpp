// The project directory of a suite built by CMake: fixed at build time.
#include "tests/vesk_fixture.hpp"

#ifndef GOLDEN_VESK_PROJECT_DIR
#error "GOLDEN_VESK_PROJECT_DIR must name the project's root directory"
#endif

namespace golden {

std::filesystem::path project_dir() { return GOLDEN_VESK_PROJECT_DIR; }

}  // namespace golden
