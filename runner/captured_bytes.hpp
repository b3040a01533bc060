// The bytes a test printed, kept in one piece however large they grow.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "runner/platform/memory.hpp"

namespace runner {

// A byte string for captured output, read through view(). Small outputs
// live in a string; past a few MiB the bytes move once into pages of their
// own, which then grow without a copy: printing hundreds of MiB costs only
// the pages that hold them, each cleared once by the system.
class CapturedBytes {
 public:
  CapturedBytes() noexcept = default;
  // Takes the text over: a failure report can be hundreds of MiB. Implicit,
  // so that a text stands wherever an output does.
  CapturedBytes(std::string text) noexcept;
  CapturedBytes(const char* text);
  CapturedBytes(const CapturedBytes& other);
  CapturedBytes(CapturedBytes&& other) noexcept;
  CapturedBytes& operator=(const CapturedBytes& other);
  CapturedBytes& operator=(CapturedBytes&& other) noexcept;
  ~CapturedBytes();

  std::string_view view() const noexcept {
    if (pages_.data != nullptr) return {pages_.data, used_};
    return text_;
  }
  std::size_t size() const noexcept { return view().size(); }
  bool empty() const noexcept { return size() == 0; }

  // Whether every byte is ASCII, and so valid UTF-8 as it stands: known
  // from the appends, which see each line while it is still in the cache,
  // so that a report need not read hundreds of MiB once more to check them.
  bool is_ascii() const noexcept { return ascii_; }

  void append(std::string_view bytes);

  // The same for bytes the caller gives up: their storage is taken over
  // instead of copied when the output is still empty, or when they have the
  // spare capacity for the bytes it holds, which go in front of them.
  void append_owned(std::string bytes);

  friend bool operator==(const CapturedBytes& output, std::string_view bytes) {
    return output.view() == bytes;
  }

 private:
  void make_room(std::size_t needed);
  void swap(CapturedBytes& other) noexcept;

  std::string text_;           // the bytes while they are few, or a text taken over
  platform::PageBlock pages_;  // the bytes once they are many; then text_ is empty
  std::size_t used_ = 0;       // bytes in pages_
  bool ascii_ = true;
};

}  // namespace runner
