// Thread facilities of the operating system.
#pragma once

#include <cstdint>

namespace runner::platform {

// The numeric id that the operating system gives the calling thread.
std::uint64_t current_os_thread_id();

}  // namespace runner::platform
