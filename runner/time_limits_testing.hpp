// Time settings for the tests of what judges and enforces time limits.
#pragma once

#include <chrono>

#include "runner/settings.hpp"

namespace runner::testing {

// Limits of 50/100 ms for unit tests and 500/1000 ms for the others, which
// fail a test that exceeds them when `fail_on_excess` is set.
inline TimeSettings enforced_limits(bool fail_on_excess) {
  using namespace std::chrono_literals;
  TimeSettings settings;
  settings.fail_on_excess = fail_on_excess;
  settings.unit = {50ms, 100ms};
  settings.integration = {500ms, 1000ms};
  settings.doctest = {500ms, 1000ms};
  return settings;
}

}  // namespace runner::testing
