#include "runner/siphash.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace runner {
namespace {

// The bytes 00 01 02 ... of the given length, wrapping after ff.
std::string counting_bytes(std::size_t length) {
  std::string bytes;
  for (std::size_t i = 0; i < length; ++i) bytes.push_back(static_cast<char>(i & 0xff));
  return bytes;
}

template <class Hasher>
std::uint64_t hash_of(const std::string& bytes, SipKey key = {}) {
  Hasher hasher(key);
  hasher.write(bytes);
  return hasher.finish();
}

// The key 00 01 ... 0f of the reference vectors.
constexpr SipKey kReferenceKey{0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};

struct Vector {
  std::size_t length;
  std::uint64_t hash;
};

TEST(SipHash24, MatchesReferenceVectors) {
  const Vector vectors[] = {
      {0, 0x726fdb47dd0e0e31ULL}, {1, 0x74f839c593dc67fdULL},  {2, 0x0d6c8009d9a94f5aULL},
      {3, 0x85676696d7fb7e2dULL}, {15, 0xa129ca6149be45e5ULL}, {63, 0x958a324ceb064572ULL},
  };
  for (const Vector& v : vectors) {
    EXPECT_EQ(hash_of<SipHasher24>(counting_bytes(v.length), kReferenceKey), v.hash)
        << "message length " << v.length;
  }
}

// SipHash-1-3 with the all-zero key that the shuffle uses. The values agree
// with an independent implementation; lengths around the block size and past
// 255 (only the low byte of the length is hashed) are the ones that catch
// faults.
TEST(SipHash13, MatchesVectorsWithZeroKey) {
  const Vector vectors[] = {
      {1, 0x68a914128e01e473ULL},  {2, 0x010bac45c41e3669ULL},   {7, 0x2f098ab0c751325aULL},
      {8, 0xead411e67ebe2eeaULL},  {9, 0x75927f9d95124362ULL},   {15, 0xf30eb725bb91c9eaULL},
      {16, 0x8972188433a5c5b7ULL}, {17, 0x4883c49a2c009c1dULL},  {63, 0x385d3e39e5f37359ULL},
      {64, 0x75e05fd5bbc870c6ULL}, {300, 0x4a3ee92cf03a1ab4ULL},
  };
  for (const Vector& v : vectors) {
    EXPECT_EQ(hash_of<SipHasher13>(counting_bytes(v.length)), v.hash)
        << "message length " << v.length;
  }
}

TEST(SipHash13, DiffersFromSipHash24) {
  const std::string message = counting_bytes(15);
  EXPECT_NE(hash_of<SipHasher13>(message, kReferenceKey),
            hash_of<SipHasher24>(message, kReferenceKey));
}

template <class Hasher>
void expect_splits_equal_one_shot(const std::string& message) {
  const std::uint64_t whole = hash_of<Hasher>(message, kReferenceKey);
  for (std::size_t a = 0; a <= message.size(); ++a) {
    for (std::size_t b = a; b <= message.size(); ++b) {
      Hasher hasher(kReferenceKey);
      hasher.write(std::string_view(message).substr(0, a));
      hasher.write(std::string_view(message).substr(a, b - a));
      hasher.write(std::string_view(message).substr(b));
      ASSERT_EQ(hasher.finish(), whole) << "split at " << a << " and " << b;
    }
  }
}

TEST(SipHasher, PiecesAtEveryBoundaryEqualOneShot) {
  // Long enough for several blocks and a tail after each kind of split.
  const std::string message = counting_bytes(37);
  expect_splits_equal_one_shot<SipHasher13>(message);
  expect_splits_equal_one_shot<SipHasher24>(message);
}

TEST(SipHasher, ByteAndWordWritesEqualTheirBytes) {
  const std::uint64_t word = 0x0807060504030201ULL;
  const std::string word_bytes = "\x01\x02\x03\x04\x05\x06\x07\x08";
  // Aligned and misaligned positions of the word in the stream.
  for (std::size_t before = 0; before < 9; ++before) {
    const std::string prefix = counting_bytes(before);
    SipHasher13 pieces;
    pieces.write(prefix);
    pieces.write_u64_le(word);
    pieces.write_byte(0xFF);
    EXPECT_EQ(pieces.finish(), hash_of<SipHasher13>(prefix + word_bytes + "\xFF"))
        << before << " bytes before the word";
  }
}

TEST(SipHasher, FinishLeavesTheHasherUsable) {
  SipHasher13 hasher;
  hasher.write("abc");
  const std::uint64_t first = hasher.finish();
  EXPECT_EQ(hasher.finish(), first);
  hasher.write("defghijk");
  EXPECT_EQ(hasher.finish(), hash_of<SipHasher13>("abcdefghijk"));
}

}  // namespace
}  // namespace runner
