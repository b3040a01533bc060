// The files seam on every system: a read takes regular files alone. The
// pipes and devices of each system have tables of their own beside this
// one.
#include "runner/platform/files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "runner/files_testing.hpp"

namespace runner::platform {
namespace {

namespace fs = std::filesystem;
using runner::testing::Scratch;
using runner::testing::write;

TEST(ReadFile, TakesRegularFilesAlone) {
  const Scratch scratch;
  write(scratch / "regular", std::string("bytes\0\xFF\r\n", 9));
  fs::create_directory(scratch / "directory");
  std::string bytes = "kept:";
  EXPECT_FALSE(read_file(scratch / "regular", bytes));
  EXPECT_EQ(bytes, std::string("kept:bytes\0\xFF\r\n", 14));

  const std::error_code missing = read_file(scratch / "missing", bytes);
  EXPECT_TRUE(missing);
  EXPECT_FALSE(is_not_a_regular_file(missing));
  // A directory's error is the system's (its words differ between systems).
  const std::error_code directory = read_file(scratch / "directory", bytes);
  EXPECT_TRUE(directory);
  EXPECT_FALSE(is_not_a_regular_file(directory));
  EXPECT_TRUE(is_not_a_regular_file(not_a_regular_file(NotRegular::NamedPipe)));
  EXPECT_EQ(bytes, std::string("kept:bytes\0\xFF\r\n", 14));
}

}  // namespace
}  // namespace runner::platform
