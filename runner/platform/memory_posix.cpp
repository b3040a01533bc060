// The memory seam on POSIX systems: only the advice that the system takes.
#include <sys/mman.h>

#include <cstdint>

#include "runner/platform/memory.hpp"

namespace runner::platform {

void advise_large_pages(void* data, std::size_t size) noexcept {
#if defined(MADV_HUGEPAGE)
  // Only whole large pages inside the buffer: the advice covers pages, and
  // the ones at either end may hold other allocations.
  constexpr std::size_t kLargePage = std::size_t{2} << 20;
  const auto address = reinterpret_cast<std::uintptr_t>(data);
  const std::size_t skip = (kLargePage - address % kLargePage) % kLargePage;
  if (size <= skip) return;
  const std::size_t length = (size - skip) / kLargePage * kLargePage;
  if (length == 0) return;
  // Advice that the system refuses changes nothing but the speed.
  (void)::madvise(static_cast<char*>(data) + skip, length, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace runner::platform
