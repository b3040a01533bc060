#include "runner/platform/signals.hpp"

namespace runner::platform {

// Called from a signal handler: plain arithmetic only.
bool repeat_ends_at_once(EndRequest first, EndRequest repeat,
                         std::chrono::milliseconds since_first) {
  return first == EndRequest::Interrupt && repeat == EndRequest::Interrupt &&
         since_first > kRepeatedInterruptMoment;
}

}  // namespace runner::platform
