// The body of every test of the work-bound suites: the stand-in's `list` in
// an isolated home of its own, checked as the golden suite checks it. The
// suite linked with the runner and the GoogleTest suite run this same body.
#pragma once

#include <cstddef>

namespace bench {

inline constexpr std::size_t kWorkTests = 200;

void list_in_isolated_home();

}  // namespace bench
