// The rows of a generated suite of trivial passing tests: each test's name and
// the function it runs. The suite linked with the runner and the GoogleTest
// suite both register these same rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "runner/runner.hpp"

namespace bench {

struct TrivialRow {
  const char* name;  // "generated::case_NNNNNN"
  runner::TestFn fn;
  std::uint32_t line;
};

// The part of every row's name before the test's own name: "generated::",
// GoogleTest's suite name and the separator.
inline constexpr char kTrivialSuite[] = "generated";
inline constexpr std::size_t kTrivialPrefixLength = sizeof(kTrivialSuite) - 1 + 2;

// The body every row runs: passes at once.
inline runner::TestResult trivial_test() { return std::nullopt; }

extern const TrivialRow kTrivialRows[];
extern const std::size_t kTrivialCount;

}  // namespace bench
