// The memory seam on Windows: only the advice that the system takes.
#include "runner/platform/memory.hpp"

namespace runner::platform {

// Windows gives large pages only to memory allocated as such, by a user
// allowed to lock pages; there is no advice for a buffer already allocated.
void advise_large_pages(void* data, std::size_t size) noexcept {
  (void)data;
  (void)size;
}

}  // namespace runner::platform
