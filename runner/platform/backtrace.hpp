// Stack traces of the calling thread.
#pragma once

#include <string>
#include <vector>

namespace runner::platform {

// The return addresses of the calling thread's stack, innermost first.
std::vector<void*> capture_frames();

// One line per frame, "  <n>: <demangled symbol>", innermost first.
std::string describe_frames(const std::vector<void*>& frames);

}  // namespace runner::platform
