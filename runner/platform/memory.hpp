// Memory for the byte strings that can reach hundreds of MiB: advice to the
// operating system about how a buffer will be used, and blocks of pages
// taken from it directly that grow without copying their bytes.
#pragma once

#include <cstddef>

namespace runner::platform {

// Asks for large pages behind the buffer before it is first written. Where
// every first touch of a small page is costly (virtual machines above all),
// filling hundreds of MiB of captured output then takes a fraction of the
// time. Only advice: ignored where the system offers nothing of the kind.
void advise_large_pages(void* data, std::size_t size) noexcept;

// Pages of memory, cleared, readable and writable. Only what is written
// takes memory.
struct PageBlock {
  char* data = nullptr;
  std::size_t size = 0;
};

// A block of at least `size` bytes, advised for large pages; an empty block
// when the system has no room.
PageBlock allocate_pages(std::size_t size) noexcept;

// The block grown to at least `size` bytes with its first `used` bytes kept:
// where the system can, its pages are moved rather than copied, so growing
// a text of hundreds of MiB costs neither a copy nor fresh pages for it. An
// empty block when the system has no room; `block` is then unchanged.
PageBlock grow_pages(PageBlock block, std::size_t used, std::size_t size) noexcept;

// Gives the pages back; an empty block is nothing to give.
void free_pages(PageBlock block) noexcept;

}  // namespace runner::platform
