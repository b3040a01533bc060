// The time limits that apply to a test by its kind, and how its execution
// time compares with them.
#pragma once

#include <chrono>

#include "runner/runner.hpp"
#include "runner/settings.hpp"

namespace runner {

// The kind's pair from the settings; a test of unknown kind always has 60 s
// and 120 s.
TimeLimits time_limits_for(const TimeSettings& settings, TestKind kind);

enum class TimeMark { Normal, Warn, Critical };

// Critical at or above `critical`, else a warning at or above `warn`.
TimeMark time_mark(const TimeSettings& settings, TestKind kind, std::chrono::nanoseconds exec_time);

}  // namespace runner
