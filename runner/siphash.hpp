// SipHash with a 128-bit key, fed incrementally: the keyed 64-bit hash that
// the shuffle draws its order from. SipHash-1-3 is what the runner uses;
// SipHash-2-4 comes from the same code and proves it against the reference
// vectors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace runner {

// The 128-bit key as two words: k0 holds key bytes 0..7, k1 bytes 8..15,
// each read little-endian.
struct SipKey {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
};

// One hash computation. Bytes may arrive in pieces of any size; the result
// depends only on the bytes in order, never on how they were split.
// CompressionRounds run per 8-byte block, FinalRounds at the end.
template <int CompressionRounds, int FinalRounds>
class SipHasher {
 public:
  explicit SipHasher(SipKey key = {});

  void write(std::string_view bytes);
  void write_byte(std::uint8_t byte);
  // The 8 bytes of `value` in little-endian order.
  void write_u64_le(std::uint64_t value);

  // The hash of everything written so far; the hasher is left as it was.
  std::uint64_t finish() const;

 private:
  void compress(std::uint64_t block);

  std::uint64_t v0_;
  std::uint64_t v1_;
  std::uint64_t v2_;
  std::uint64_t v3_;
  // Bytes not yet forming a whole block, packed little-endian.
  std::uint64_t tail_ = 0;
  std::size_t tail_len_ = 0;
  // Only the low byte of the total length enters the hash.
  std::uint64_t length_ = 0;
};

using SipHasher13 = SipHasher<1, 3>;
using SipHasher24 = SipHasher<2, 4>;

extern template class SipHasher<1, 3>;
extern template class SipHasher<2, 4>;

}  // namespace runner
