#include "runner/large_text.hpp"

#include <algorithm>

#include "runner/platform/memory.hpp"

namespace runner {

namespace {
constexpr std::size_t kLargeText = std::size_t{4} << 20;
}  // namespace

void reserve_text(std::string& text, std::size_t needed) {
  if (needed <= text.capacity()) return;
  if (std::max(needed, 2 * text.capacity()) < kLargeText) {
    text.reserve(std::max(needed, 2 * text.capacity()));
    return;
  }
  // Each growth copies the text into fresh memory that the system must clear
  // first: past a few MiB the room grows fourfold, which halves the bytes
  // copied and cleared on the way to hundreds of MiB. Room never written
  // takes no memory.
  const std::size_t capacity = std::max(needed, 4 * text.capacity());
  // reserve() on an empty string allocates without touching the new room.
  std::string larger;
  larger.reserve(capacity);
  platform::advise_large_pages(larger.data(), capacity);
  larger.append(text);
  text.swap(larger);
}

}  // namespace runner
