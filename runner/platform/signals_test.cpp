#include "runner/platform/signals.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace runner::platform {
namespace {

using std::chrono::milliseconds;

TEST(RepeatEndsAtOnce, OnlyAnInterruptAMomentAfterAnInterrupt) {
  constexpr auto kInterrupt = EndRequest::Interrupt;
  constexpr auto kOther = EndRequest::Other;
  const milliseconds moment = kRepeatedInterruptMoment;
  struct Case {
    EndRequest first;
    EndRequest repeat;
    milliseconds since_first;
    bool ends_at_once;
  };
  const Case cases[] = {
      {kInterrupt, kInterrupt, moment + milliseconds(1), true},
      {kInterrupt, kInterrupt, std::chrono::hours(1), true},
      // The same interrupt sent to the process and to its group.
      {kInterrupt, kInterrupt, milliseconds(0), false},
      {kInterrupt, kInterrupt, moment, false},
      // Whatever else comes again, however late, waits for the clean-up.
      {kOther, kOther, std::chrono::hours(1), false},
      {kInterrupt, kOther, std::chrono::hours(1), false},
      {kOther, kInterrupt, std::chrono::hours(1), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(repeat_ends_at_once(c.first, c.repeat, c.since_first), c.ends_at_once)
        << static_cast<int>(c.first) << " " << static_cast<int>(c.repeat) << " "
        << c.since_first.count() << " ms";
  }
}

}  // namespace
}  // namespace runner::platform
