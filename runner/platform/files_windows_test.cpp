// The files seam against the null device of Windows, which a build system
// may name like any other path ("NUL"): never read as a golden file.
#include <gtest/gtest.h>

#include <string>

#include "runner/platform/files.hpp"

namespace runner::platform {
namespace {

TEST(NullDevice, IsNoFileToRead) {
  std::string bytes;
  EXPECT_EQ(read_file("NUL", bytes), not_a_regular_file(NotRegular::Device));
}

}  // namespace
}  // namespace runner::platform
