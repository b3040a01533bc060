// The golden suite seen from outside where only Windows can look.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/suites.hpp"

namespace e2e {
namespace {

TEST(GoldenConsole, WithoutAStandardOutputTheRunIsAnError) {
  // No handle at all: the first write fails with ERROR_INVALID_HANDLE. The
  // system's message is not pinned (Wine's differs from Windows').
  const ProgramResult result =
      run_suite(Suite::Golden, {"--exact", "golden_setup"}, {}, OutputWiring::OutNone);
  EXPECT_EQ(result.exit_code, 101);
  EXPECT_EQ(result.err.rfind("error: io error when listing tests: Os { code: 6, kind: "
                             "Uncategorized, message: \"",
                             0),
            0u)
      << result.err;
}

}  // namespace
}  // namespace e2e
