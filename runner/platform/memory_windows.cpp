// The memory seam on Windows: pages from the system; grown by a copy, since
// committed pages cannot be moved to another address.
#include <windows.h>

#include <cstring>

#include "runner/platform/memory.hpp"

namespace runner::platform {

// Windows gives large pages only to memory allocated as such, by a user
// allowed to lock pages; there is no advice for a buffer already allocated.
void advise_large_pages(void* data, std::size_t size) noexcept {
  (void)data;
  (void)size;
}

PageBlock allocate_pages(std::size_t size) noexcept {
  if (size == 0) size = 1;
  void* data = ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (data == nullptr) return {};
  // Whole pages are committed; the block may use all of them.
  MEMORY_BASIC_INFORMATION info{};
  const std::size_t length = ::VirtualQuery(data, &info, sizeof info) != 0 ? info.RegionSize : size;
  return {static_cast<char*>(data), length};
}

PageBlock grow_pages(PageBlock block, std::size_t used, std::size_t size) noexcept {
  if (block.data == nullptr) return allocate_pages(size);
  if (size <= block.size) return block;
  const PageBlock larger = allocate_pages(size);
  if (larger.data == nullptr) return {};
  std::memcpy(larger.data, block.data, used);
  free_pages(block);
  return larger;
}

void free_pages(PageBlock block) noexcept {
  if (block.data == nullptr) return;
  // Releasing what this seam reserved fails only for a wrong address, which
  // no caller can mend.
  (void)::VirtualFree(block.data, 0, MEM_RELEASE);
}

}  // namespace runner::platform
