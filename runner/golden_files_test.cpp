/*
 * Checks the path, name and text helpers of the golden checks on plain values, without reading or
 * writing a golden file. Paths are built in the platform's own separators, so the same
 * expectations hold on Windows and elsewhere.
 */
#include "runner/golden_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace runner::golden {
namespace {

namespace fs = std::filesystem;

// Turns the slashes into backslashes on Windows and changes nothing on POSIX systems.
std::string native(const char* path) { return fs::path(path).make_preferred().string(); }

TEST(GoldenPath, StartsFromTheSettingsDirectoryElseFromTheCallersSourceDirectory) {
  const SourceLocation relative_source{"tests/samples/golden_suite.cpp", 1, 1};
  const SourceLocation bare_source{"golden_suite.cpp", 1, 1};
  GoldenFiles settings;
  EXPECT_EQ(fs::path(golden_path(settings, "golden/a.txt", relative_source)),
            fs::path("tests/samples/golden/a.txt"));
  // A source named without a directory: from the working directory.
  EXPECT_EQ(golden_path(settings, "golden/a.txt", bare_source), "golden/a.txt");
  settings.directory = native("/data/goldens");
  EXPECT_EQ(fs::path(golden_path(settings, "a.txt", relative_source)),
            fs::path("/data/goldens/a.txt"));
  // An absolute path stands as it is.
  const std::string absolute = fs::absolute("elsewhere/a.txt").string();
  EXPECT_EQ(golden_path(settings, absolute, relative_source), absolute);
}

TEST(ShownName, IsRelativeToTheNamedDirectoryInForwardSlashes) {
  GoldenFiles settings;
  const std::string file = fs::path("/project/tests/golden/a.txt").make_preferred().string();
  // With no directory to be relative to, the whole path is shown, still in forward slashes.
  EXPECT_EQ(shown_name(settings, file), fs::path(file).generic_string());
  settings.names_relative_to = native("/project");
  EXPECT_EQ(shown_name(settings, file), "tests/golden/a.txt");
}

TEST(WithLineFeeds, MakesEachCarriageReturnAndLineFeedALineFeedAndNothingElse) {
  // The input holds two pairs and three lone carriage returns. In "\r\r\n" only the second "\r"
  // belongs to a pair, so "\r\n" is left; a second pass over the result would change it again.
  EXPECT_EQ(with_line_feeds("a\r\nb\r\r\n\rc\r"), "a\nb\r\n\rc\r");
  EXPECT_EQ(with_line_feeds(""), "");
}

TEST(BlessedFilesText, CountsAndListsTheFilesWithTheReviewHint) {
  EXPECT_EQ(blessed_files_text({}, "to review"), "bless: no golden file changed\n");
  EXPECT_EQ(blessed_files_text({"a.txt"}, "to review with `git diff`"),
            "bless: 1 golden file changed, to review with `git diff`:\n    a.txt\n");
  EXPECT_EQ(blessed_files_text({"a.txt", "b/c.txt"}, "see them"),
            "bless: 2 golden files changed, see them:\n    a.txt\n    b/c.txt\n");
}

}  // namespace
}  // namespace runner::golden
