/*
 * Hashes a byte stream under a key, holding the state in four 64-bit words. Writes pack bytes into
 * little-endian 8-byte blocks, mix each whole block in through compress and keep up to seven
 * leftover bytes in the tail, which finish folds into a last block on a copy. Between calls
 * tail_len_ stays below 8 and the unused high bytes of tail_ are zero, so new bytes can simply be
 * OR-ed in.
 */
#include "runner/siphash.hpp"

#include <bit>

namespace runner {
namespace {

void sip_round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
  v0 += v1;
  v1 = std::rotl(v1, 13);
  v1 ^= v0;
  v0 = std::rotl(v0, 32);
  v2 += v3;
  v3 = std::rotl(v3, 16);
  v3 ^= v2;
  v0 += v3;
  v3 = std::rotl(v3, 21);
  v3 ^= v0;
  v2 += v1;
  v1 = std::rotl(v1, 17);
  v1 ^= v2;
  v2 = std::rotl(v2, 32);
}

std::uint64_t load_le64(const char* bytes) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) {
    // The cast stops a byte such as 0xff from sign-extending over the bytes already gathered.
    value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  }
  return value;
}

}  // namespace

template <int C, int D>
SipHasher<C, D>::SipHasher(SipKey key)
    : v0_(key.k0 ^ 0x736f6d6570736575ULL),
      v1_(key.k1 ^ 0x646f72616e646f6dULL),
      v2_(key.k0 ^ 0x6c7967656e657261ULL),
      v3_(key.k1 ^ 0x7465646279746573ULL) {}

template <int C, int D>
void SipHasher<C, D>::compress(std::uint64_t block) {
  v3_ ^= block;
  for (int i = 0; i < C; ++i) sip_round(v0_, v1_, v2_, v3_);
  v0_ ^= block;
}

template <int C, int D>
void SipHasher<C, D>::write(std::string_view bytes) {
  length_ += bytes.size();
  const char* p = bytes.data();
  std::size_t left = bytes.size();

  // Complete a pending partial block first.
  while (tail_len_ != 0 && left != 0) {
    // With three bytes pending the shift is 24, so the new byte becomes the fourth.
    tail_ |= std::uint64_t{static_cast<unsigned char>(*p)} << (8 * tail_len_);
    ++p;
    --left;
    if (++tail_len_ == 8) {
      compress(tail_);
      tail_ = 0;
      tail_len_ = 0;
    }
  }
  // Bytes are left here only if the tail is empty, so whole blocks can bypass it.
  for (; left >= 8; p += 8, left -= 8) compress(load_le64(p));
  for (; left != 0; ++p, --left) {
    tail_ |= std::uint64_t{static_cast<unsigned char>(*p)} << (8 * tail_len_);
    ++tail_len_;
  }
}

template <int C, int D>
void SipHasher<C, D>::write_byte(std::uint8_t byte) {
  const char c = static_cast<char>(byte);
  write(std::string_view(&c, 1));
}

template <int C, int D>
void SipHasher<C, D>::write_u64_le(std::uint64_t value) {
  if (tail_len_ == 0) {
    // Block-aligned, the common case for the shuffle: no byte shuffling.
    length_ += 8;
    compress(value);
    return;
  }
  char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  write(std::string_view(bytes, 8));
}

template <int C, int D>
std::uint64_t SipHasher<C, D>::finish() const {
  SipHasher copy = *this;
  // The tail fills at most the low 56 bits, leaving the top byte for the length: 300 bytes give
  // 300 & 0xff = 44.
  const std::uint64_t last = ((copy.length_ & 0xff) << 56) | copy.tail_;
  copy.compress(last);
  copy.v2_ ^= 0xff;
  for (int i = 0; i < D; ++i) sip_round(copy.v0_, copy.v1_, copy.v2_, copy.v3_);
  return copy.v0_ ^ copy.v1_ ^ copy.v2_ ^ copy.v3_;
}

template class SipHasher<1, 3>;
template class SipHasher<2, 4>;

}  // namespace runner
