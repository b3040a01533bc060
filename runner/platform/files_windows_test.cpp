// The files seam against the null device of Windows, which a build system
// may name as a destination like any other ("NUL"): written in place, never
// renamed onto, never taken for a marker of the run's own, never read as a
// golden file.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "runner/files_testing.hpp"
#include "runner/platform/files.hpp"
#include "test_aids/scratch_directory.hpp"

namespace runner::platform {
namespace {

using test_aids::ScratchDirectory;

TEST(NullDevice, IsADestinationLikeAnyOther) {
  // Writing to it twice shows that the first write left it in place.
  for (const LinkHandling links : {LinkHandling::WriteTarget, LinkHandling::ReplaceLink}) {
    const std::error_code error = write_file("NUL", "<testsuites/>\n", links);
    EXPECT_FALSE(error) << error.message();
  }
  std::optional<FileIdentity> created;
  const std::error_code error = create_new_file("NUL", created);
  EXPECT_FALSE(error) << error.message();
  EXPECT_FALSE(created) << "the null device is no marker of the run's own";
  EXPECT_FALSE(write_file("NUL", "still there\n", LinkHandling::WriteTarget));

  std::string bytes;
  EXPECT_EQ(read_file("NUL", bytes), not_a_regular_file(NotRegular::Device));
}

TEST(NullDevice, NothingIsMadeBesideIt) {
  // "NUL" names the device in every directory; a replacement would have
  // left its temporary file in that directory, or failed to rename onto it.
  const ScratchDirectory scratch;
  const std::error_code error =
      write_file(scratch / "NUL", "<testsuites/>\n", LinkHandling::WriteTarget);
  EXPECT_FALSE(error) << error.message();
  EXPECT_EQ(scratch.names(), std::vector<std::string>{});
}

}  // namespace
}  // namespace runner::platform
