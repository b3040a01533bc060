// The memory seam on POSIX systems: advice the system takes, and pages
// mapped from it, grown by remapping where the system can.
#include <sys/mman.h>

#include <cstdint>
#include <cstring>

#include "runner/platform/memory.hpp"

namespace runner::platform {
namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

// Blocks are whole large pages at a large page's boundary: one mapping that
// the advice covers whole, so that it stays one piece the system can remap.
std::size_t whole_large_pages(std::size_t size) {
  return (size + kLargePage - 1) / kLargePage * kLargePage;
}

char* map_aligned(std::size_t length) {
  void* mapped = ::mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  char* const start = static_cast<char*>(mapped);
  const auto address = reinterpret_cast<std::uintptr_t>(start);
  const std::size_t head = (kLargePage - address % kLargePage) % kLargePage;
  // Trimming a mapping this function made cannot fail but for a wrong
  // address; the ends would only stay mapped and unused.
  if (head != 0) (void)::munmap(start, head);
  (void)::munmap(start + head + length, kLargePage - head);
  return start + head;
}

// The same pages at a larger size: in place when the addresses after them
// are free, else moved by the page tables to a new place, never copied.
char* remap_pages(char* data, std::size_t old_length, std::size_t length) {
#if defined(MREMAP_MAYMOVE)
  if (::mremap(data, old_length, length, 0) != MAP_FAILED) return data;
  char* const target = map_aligned(length);
  if (target == nullptr) return nullptr;
  void* moved = ::mremap(data, old_length, length, MREMAP_MAYMOVE | MREMAP_FIXED, target);
  if (moved != MAP_FAILED) return target;
  (void)::munmap(target, length);  // see map_aligned
  return nullptr;
#else
  char* const target = map_aligned(length);
  if (target == nullptr) return nullptr;
  std::memcpy(target, data, old_length);
  (void)::munmap(data, old_length);  // see free_pages
  return target;
#endif
}

}  // namespace

void advise_large_pages(void* data, std::size_t size) noexcept {
#if defined(MADV_HUGEPAGE)
  // Only whole large pages inside the buffer: the advice covers pages, and
  // the ones at either end may hold other allocations.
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

PageBlock allocate_pages(std::size_t size) noexcept {
  const std::size_t length = whole_large_pages(size);
  char* const data = map_aligned(length);
  if (data == nullptr) return {};
  advise_large_pages(data, length);
  return {data, length};
}

PageBlock grow_pages(PageBlock block, std::size_t used, std::size_t size) noexcept {
  if (block.data == nullptr) return allocate_pages(size);
  if (size <= block.size) return block;
  // All the pages move, used or not; the new room shares the advice.
  (void)used;
  const std::size_t length = whole_large_pages(size);
  char* const data = remap_pages(block.data, block.size, length);
  if (data == nullptr) return {};
  return {data, length};
}

void free_pages(PageBlock block) noexcept {
  if (block.data == nullptr) return;
  // Unmapping pages that this seam mapped fails only for a wrong address,
  // which no caller can mend.
  (void)::munmap(block.data, block.size);
}

}  // namespace runner::platform
