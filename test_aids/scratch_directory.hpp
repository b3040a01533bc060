// A directory of the test's own under the temporary directory, for the
// files a test writes; removed with everything in it when the test ends.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace test_aids {

// Made where the fixture makes its homes (golden::platform::make_temp_dir:
// TEST_TMPDIR when a build system gives one, else the system's temporary
// directory), under a name no one can guess, and removed the way the
// fixture removes them: read-only entries and paths longer than the system
// allows included, through no link.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  ~ScratchDirectory();

  const std::filesystem::path& path() const { return path_; }

  // The path as UTF-8 text with the system's separators, as the seams and
  // the environment take it.
  std::string text() const;

  // The path of `name` in the directory, as text.
  std::string operator/(std::string_view name) const;

  // The names in the directory, sorted.
  std::vector<std::string> names() const;

 private:
  std::filesystem::path path_;
};

}  // namespace test_aids
