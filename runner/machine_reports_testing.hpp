// What the tests of the JSON and JUnit reports share: an output that records
// each write, descriptors and tallies made in one line, texts joined from
// pieces, and a byte-exact comparison that says where two texts part.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "runner/report.hpp"
#include "runner/report_testing.hpp"

namespace runner::report_testing {

// Records each write; the writes of one unit (begin_unit to end_unit) as
// one, since they reach the output whole.
class RecordingOutput final : public Output {
 public:
  std::error_code write(std::string_view bytes) override {
    if (failing_) return failing_;
    write_sizes.push_back(bytes.size());
    if (in_unit_) {
      writes.back() += bytes;
    } else {
      writes.emplace_back(bytes);
    }
    return {};
  }
  std::error_code write_colored(std::string_view bytes, Color) override { return write(bytes); }
  void begin_unit() override {
    in_unit_ = true;
    writes.emplace_back();
  }
  void end_unit() override { in_unit_ = false; }

  // Every write from now on fails with `error`.
  void fail_with(std::error_code error) { failing_ = error; }

  std::string all() const {
    std::string joined;
    for (const std::string& piece : writes) joined += piece;
    return joined;
  }

  // What was written, a unit as one piece.
  std::vector<std::string> writes;
  // The size of every write, units' writes each on its own.
  std::vector<std::size_t> write_sizes;

 private:
  std::error_code failing_;
  bool in_unit_ = false;
};

using testing::ignored_info;
using testing::test_info;

inline RunTally tally_of(std::size_t total, std::size_t passed, std::size_t failed,
                         std::size_t ignored) {
  RunTally tally;
  tally.total = total;
  tally.passed = passed;
  tally.failed = failed;
  tally.ignored = ignored;
  return tally;
}

// Joins the pieces into one text, sized once; expected documents are put
// together this way in loops without a temporary per piece.
inline std::string concat(std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  std::string joined;
  joined.reserve(size);
  for (const std::string_view piece : pieces) joined += piece;
  return joined;
}

// Shows a text with its control bytes visible, for failure messages.
inline std::string visible(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\n') {
      shown += "\\n";
    } else if (byte < 0x20 || byte == 0x7F) {
      constexpr char kHex[] = "0123456789abcdef";
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0x0F];
    } else {
      shown += c;
    }
  }
  return shown;
}

// Compares two texts byte for byte; on a difference says at which byte they
// part and shows both around it.
inline ::testing::AssertionResult same_bytes(std::string_view actual, std::string_view expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  const auto parted = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  const auto at = static_cast<std::size_t>(parted.first - actual.begin());
  const std::size_t from = at > 40 ? at - 40 : 0;
  return ::testing::AssertionFailure()
         << "texts part at byte " << at << " (actual " << actual.size() << " bytes, expected "
         << expected.size() << ")\n  actual:   ..." << visible(actual.substr(from, 100))
         << "\n  expected: ..." << visible(expected.substr(from, 100))
         << "\n  whole actual:   " << visible(actual)
         << "\n  whole expected: " << visible(expected);
}

}  // namespace runner::report_testing
