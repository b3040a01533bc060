/*
 * Grades a test's execution time against a warning and a critical limit, both taken from one
 * lookup by the test's kind.
 */
#include "runner/time_limits.hpp"

namespace runner {

TimeLimits time_limits_for(const TimeSettings& settings, TestKind kind) {
  switch (kind) {
    case TestKind::Unit: return settings.unit;
    case TestKind::Integration: return settings.integration;
    case TestKind::Documentation: return settings.doctest;
    case TestKind::Unknown: break;
  }
  return {std::chrono::seconds(60), std::chrono::seconds(120)};
}

TimeMark time_mark(const TimeSettings& settings, TestKind kind,
                   std::chrono::nanoseconds exec_time) {
  const TimeLimits limits = time_limits_for(settings, kind);
  // The critical limit is compared first: a time that reaches both limits would otherwise be
  // graded as a mere warning.
  if (exec_time >= limits.critical) return TimeMark::Critical;
  if (exec_time >= limits.warn) return TimeMark::Warn;
  return TimeMark::Normal;
}

}  // namespace runner
