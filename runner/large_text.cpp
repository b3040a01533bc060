#include "runner/large_text.hpp"

#include <algorithm>

#include "runner/platform/memory.hpp"

namespace runner {

namespace {
constexpr std::size_t kLargeText = std::size_t{4} << 20;
}  // namespace

void reserve_text(std::string& text, std::size_t needed) {
  if (needed <= text.capacity()) return;
  const std::size_t capacity = std::max(needed, 2 * text.capacity());
  if (capacity < kLargeText) {
    text.reserve(capacity);
    return;
  }
  // reserve() on an empty string allocates without touching the new room.
  std::string larger;
  larger.reserve(capacity);
  platform::advise_large_pages(larger.data(), capacity);
  larger.append(text);
  text.swap(larger);
}

}  // namespace runner
