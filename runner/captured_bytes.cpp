#include "runner/captured_bytes.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "runner/large_text.hpp"
#include "runner/text.hpp"

namespace runner {
namespace {

// From here on the bytes live in pages: a string would copy them all, into
// fresh memory, at every growth.
constexpr std::size_t kPagedBytes = std::size_t{4} << 20;

}  // namespace

CapturedBytes::CapturedBytes(std::string text) noexcept
    : text_(std::move(text)), ascii_(runner::is_ascii(text_)) {}

CapturedBytes::CapturedBytes(const char* text) : text_(text), ascii_(runner::is_ascii(text_)) {}

CapturedBytes::CapturedBytes(const CapturedBytes& other) { append(other.view()); }

CapturedBytes::CapturedBytes(CapturedBytes&& other) noexcept { swap(other); }

CapturedBytes& CapturedBytes::operator=(const CapturedBytes& other) {
  if (this != &other) {
    CapturedBytes copy(other);
    swap(copy);
  }
  return *this;
}

CapturedBytes& CapturedBytes::operator=(CapturedBytes&& other) noexcept {
  CapturedBytes taken(std::move(other));
  swap(taken);
  return *this;
}

CapturedBytes::~CapturedBytes() { platform::free_pages(pages_); }

void CapturedBytes::swap(CapturedBytes& other) noexcept {
  text_.swap(other.text_);
  std::swap(pages_, other.pages_);
  std::swap(used_, other.used_);
  std::swap(ascii_, other.ascii_);
}

void CapturedBytes::append(std::string_view bytes) {
  if (bytes.empty()) return;
  if (pages_.data == nullptr) {
    const std::size_t needed = text_.size() + bytes.size();
    if (needed <= text_.capacity() || needed <= kPagedBytes) {
      // Before the bytes go in: a failed append changes nothing.
      const bool ascii = ascii_ && runner::is_ascii(bytes);
      reserve_text(text_, needed);
      text_.append(bytes);
      ascii_ = ascii;
      return;
    }
  }
  make_room(size() + bytes.size());
  const bool ascii = copy_telling_ascii(pages_.data + used_, bytes);
  used_ += bytes.size();
  ascii_ = ascii_ && ascii;
}

void CapturedBytes::append_owned(std::string bytes) {
  if (pages_.data == nullptr) {
    if (text_.empty()) {
      ascii_ = runner::is_ascii(bytes);
      text_ = std::move(bytes);
      return;
    }
    // Given bytes with room to spare for what the output holds take it in
    // front of them in place: a large failure report that follows a few
    // printed lines is then not copied either.
    if (text_.size() <= bytes.capacity() - bytes.size()) {
      ascii_ = ascii_ && runner::is_ascii(bytes);
      bytes.insert(0, text_);
      text_ = std::move(bytes);
      return;
    }
  }
  append(bytes);
}

void CapturedBytes::make_room(std::size_t needed) {
  if (pages_.data != nullptr && needed <= pages_.size) return;
  // Twofold: growing moves no bytes, and room never written takes no memory.
  const std::size_t capacity = std::max(needed, 2 * std::max(pages_.size, text_.capacity()));
  const platform::PageBlock grown = platform::grow_pages(pages_, used_, capacity);
  if (grown.data == nullptr) throw std::bad_alloc();
  if (pages_.data == nullptr) {
    // The one copy: the few MiB the string held move into the pages.
    std::memcpy(grown.data, text_.data(), text_.size());
    used_ = text_.size();
    std::string().swap(text_);
  }
  pages_ = grown;
}

}  // namespace runner
