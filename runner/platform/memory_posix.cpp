#include <sys/mman.h>

#include <cstdint>

#include "runner/platform/memory.hpp"

namespace runner::platform {

void advise_large_pages(void* data, std::size_t size) noexcept {
#if defined(MADV_HUGEPAGE)
  // Only whole large pages inside the buffer: the advice covers pages, and
  // the ones at either end may hold other allocations.
  constexpr std::uintptr_t kLargePage = 2u << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t end = (start + size) & ~(kLargePage - 1);
  if (end <= first) return;
  // Advice that the system refuses changes nothing but the speed.
  (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace runner::platform
