#include "runner/captured_bytes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

namespace runner {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Bytes that differ from their neighbours, so that a piece lost, doubled or
// moved at a growth shows.
std::string numbered(std::size_t size, std::size_t seed) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>((i * 131 + seed) % 251);
  return text;
}

TEST(CapturedBytes, KeepsEveryByteInOrderAcrossEachGrowth) {
  // Pieces of every kind of size, from a single byte to several MiB, and
  // bytes past the point where the output moves into pages of its own.
  struct Case {
    const char* what;
    std::size_t piece;
    std::size_t total;
  };
  const Case cases[] = {
      {"lines into a small output", 128, 64 * 1024},
      {"lines past the move into pages and several growths", 128, 24 * kMiB},
      {"odd pieces across the move", 4093, 9 * kMiB},
      {"pieces larger than the room they land in", 3 * kMiB + 7, 20 * kMiB},
      {"one piece larger than the paged size at once", 6 * kMiB, 6 * kMiB},
  };
  for (const Case& c : cases) {
    CapturedBytes output;
    std::string expected;
    for (std::size_t at = 0, seed = 0; at < c.total; at += c.piece, ++seed) {
      const std::string piece = numbered(std::min(c.piece, c.total - at), seed);
      output.append(piece);
      expected += piece;
    }
    EXPECT_EQ(output.size(), expected.size()) << c.what;
    EXPECT_TRUE(output.view() == expected) << c.what;
  }
}

TEST(CapturedBytes, EmptyUntilWrittenAndAfterEmptyPieces) {
  CapturedBytes output;
  EXPECT_TRUE(output.empty());
  EXPECT_EQ(output, "");
  output.append("");
  output.append_owned(std::string());
  EXPECT_TRUE(output.empty());
  EXPECT_EQ(output.view().size(), 0U);
}

TEST(CapturedBytes, KnowsWhetherItIsAsciiAcrossTheMoveIntoPages) {
  CapturedBytes output;
  const std::string line(128, 'a');
  for (std::size_t at = 0; at < 5 * kMiB; at += line.size()) output.append(line);
  EXPECT_TRUE(output.is_ascii());
  // One high byte at the end of a line in pages, then ASCII again.
  output.append(std::string(127, 'b') + "\xC3");
  output.append(line);
  EXPECT_FALSE(output.is_ascii());
  EXPECT_EQ(output.view().substr(5 * kMiB, 128), std::string(127, 'b') + "\xC3");
}

TEST(CapturedBytes, TakesOwnedBytesOverWhenItCan) {
  {
    // An empty output takes a large failure report's storage as it is.
    CapturedBytes output;
    std::string report = numbered(64 * 1024, 1);
    const std::string expected = report;
    const char* storage = report.data();
    output.append_owned(std::move(report));
    EXPECT_EQ(output.view().data(), storage);
    EXPECT_EQ(output, expected);
  }
  {
    // A report with room to spare takes the printed bytes in front of it.
    CapturedBytes output("printed\n");
    std::string report;
    report.reserve(64 * 1024 + 8);
    report.assign(64 * 1024, 'r');
    const char* storage = report.data();
    output.append_owned(std::move(report));
    EXPECT_EQ(output.view().data(), storage);
    EXPECT_EQ(output, "printed\n" + std::string(64 * 1024, 'r'));
    EXPECT_TRUE(output.is_ascii());
  }
  {
    // Taken in front or not, a byte that is not ASCII in the report counts.
    CapturedBytes output("printed\n");
    std::string report;
    report.reserve(64);
    report.assign("report \xFF");
    output.append_owned(std::move(report));
    EXPECT_EQ(output, "printed\nreport \xFF");
    EXPECT_FALSE(output.is_ascii());
  }
  {
    // Behind output already in pages, the report is appended like any bytes.
    CapturedBytes output;
    const std::string printed = numbered(5 * kMiB, 2);
    output.append(printed);
    output.append_owned("report");
    EXPECT_EQ(output, printed + "report");
  }
}

TEST(CapturedBytes, CopiesAreWholeAndIndependentAndMovesLeaveNothingBehind) {
  for (const std::size_t size : {std::size_t{10}, 6 * kMiB}) {
    CapturedBytes output;
    const std::string bytes = numbered(size, 3);
    output.append(bytes);
    CapturedBytes copy(output);
    copy.append("more");
    EXPECT_EQ(output, bytes) << size;
    EXPECT_EQ(copy, bytes + "more") << size;

    CapturedBytes assigned;
    assigned = copy;
    EXPECT_EQ(assigned, bytes + "more") << size;

    CapturedBytes moved(std::move(copy));
    EXPECT_EQ(moved, bytes + "more") << size;
    // A moved-from output is empty.
    EXPECT_TRUE(copy.empty()) << size;  // NOLINT(bugprone-use-after-move)
    moved = std::move(output);
    EXPECT_EQ(moved, bytes) << size;
    // The moved-to output still grows.
    moved.append("tail");
    EXPECT_EQ(moved, bytes + "tail") << size;
  }
}

}  // namespace
}  // namespace runner
