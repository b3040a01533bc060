#include <csignal>

#include "runner/platform/signals.hpp"

namespace runner::platform {

void ignore_broken_pipe() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace runner::platform
