// The registration table of the golden scenarios: handed to the runner by
// the suite's main, and read by the tests that keep it honest.
#pragma once

#include <cstddef>

#include "runner/runner.hpp"

namespace golden {

inline constexpr std::size_t kScenarioCount = 9;

// The nine scenarios in the order of their names.
extern const runner::TestEntry registration_table[kScenarioCount];

}  // namespace golden
