#include "runner/large_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace runner {
namespace {

TEST(ReserveText, KeepsTheTextAndMakesRoomAtEverySize) {
  // Below and above the size from which the room comes advised for large
  // pages.
  for (const std::size_t size : {std::size_t{0}, std::size_t{100}, std::size_t{6} << 20}) {
    std::string text(size, 'a');
    text += "end";
    const std::string before = text;
    reserve_text(text, before.size() + (std::size_t{5} << 20));
    EXPECT_EQ(text, before) << size;
    EXPECT_GE(text.capacity(), before.size() + (std::size_t{5} << 20)) << size;
  }
}

TEST(ReserveText, GrowsGeometrically) {
  std::string text(std::size_t{8} << 20, 'x');
  text.shrink_to_fit();
  const std::size_t capacity = text.capacity();
  reserve_text(text, capacity + 1);
  // One more byte must not cost a copy of the whole text each time; large
  // texts grow fourfold.
  EXPECT_GE(text.capacity(), 4 * capacity);
}

TEST(ReserveText, LeavesEnoughRoomAlone) {
  std::string text;
  text.reserve(1000);
  const char* const data = text.data();
  reserve_text(text, 1000);
  EXPECT_EQ(text.data(), data);
}

}  // namespace
}  // namespace runner
