/*
 * Runs a table of kinds and times through time_mark, with values at a limit or just below it. Each
 * configured kind has its own pair of limits, so that a mix-up between kinds changes a mark.
 */
#include "runner/time_limits.hpp"

#include <gtest/gtest.h>

namespace runner {
namespace {

using std::chrono::milliseconds;

TEST(TimeLimits, MarksByKindWithFixedPairForUnknown) {
  TimeSettings settings;
  settings.unit = {milliseconds(50), milliseconds(100)};
  settings.integration = {milliseconds(500), milliseconds(1000)};
  // The 8 ms row is a warning under this pair alone; the unit, integration and fixed limits would
  // all leave it Normal.
  settings.doctest = {milliseconds(7), milliseconds(9)};
  struct Case {
    TestKind kind;
    milliseconds time;
    TimeMark mark;
  } cases[] = {
      {TestKind::Unit, milliseconds(49), TimeMark::Normal},
      {TestKind::Unit, milliseconds(50), TimeMark::Warn},
      {TestKind::Unit, milliseconds(100), TimeMark::Critical},
      {TestKind::Integration, milliseconds(999), TimeMark::Warn},
      {TestKind::Integration, milliseconds(1000), TimeMark::Critical},
      {TestKind::Documentation, milliseconds(8), TimeMark::Warn},
      {TestKind::Unknown, milliseconds(59'999), TimeMark::Normal},
      {TestKind::Unknown, milliseconds(60'000), TimeMark::Warn},
      {TestKind::Unknown, milliseconds(120'000), TimeMark::Critical},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(time_mark(settings, c.kind, c.time), c.mark)
        << static_cast<int>(c.kind) << " " << c.time.count();
  }
}

}  // namespace
}  // namespace runner
