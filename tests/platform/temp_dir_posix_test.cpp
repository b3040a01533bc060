/*
 * Exercises the temporary-directory functions on the real file system: where new directories go,
 * how they are made, and how trees are removed. Environment variables are set through scoped
 * variables, and the files lie in a scratch directory, where a directory beside the removed tree
 * shows whether the removal reached through a link. One test steps into a running removal through
 * its probe.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "test_aids/scoped_variable.hpp"
#include "test_aids/scratch_directory.hpp"
#include "tests/platform/temp_dir.hpp"

namespace golden::platform {
namespace {

namespace fs = std::filesystem;
using test_aids::ScopedVariable;
using test_aids::ScratchDirectory;

// Each case sets or unsets both variables, so the surrounding environment has no say. An empty
// value counts as unset: an empty TEST_TMPDIR falls through to TMPDIR.
TEST(SystemTempDir, TestTmpdirThenTmpdirThenTmp) {
  struct Case {
    std::optional<std::string> test_tmpdir;
    std::optional<std::string> tmpdir;
    std::string expected;
  };
  const Case cases[] = {
      {std::nullopt, "/some/where", "/some/where"},
      {std::nullopt, "", "/tmp"},
      {std::nullopt, std::nullopt, "/tmp"},
      {"/test/own", "/some/where", "/test/own"},
      {"/test/own", std::nullopt, "/test/own"},
      {"", "/some/where", "/some/where"},
      {"", std::nullopt, "/tmp"},
  };
  for (const Case& c : cases) {
    ScopedVariable test_tmpdir("TEST_TMPDIR", c.test_tmpdir);
    ScopedVariable tmpdir("TMPDIR", c.tmpdir);
    EXPECT_EQ(system_temp_dir(), c.expected) << "TEST_TMPDIR " << c.test_tmpdir.value_or("unset")
                                             << ", TMPDIR " << c.tmpdir.value_or("unset");
  }
}

TEST(MakeTempDir, NewPrivateDirectoriesUnderTmpdir) {
  ScratchDirectory scratch;
  // TEST_TMPDIR would win over the TMPDIR set below.
  ScopedVariable no_test_tmpdir("TEST_TMPDIR", std::nullopt);
  ScopedVariable tmpdir("TMPDIR", scratch.text() + "/");
  std::string first;
  std::string second;
  ASSERT_FALSE(make_temp_dir("home-", first));
  ASSERT_FALSE(make_temp_dir("home-", second));
  EXPECT_NE(first, second);
  for (const std::string& made : {first, second}) {
    EXPECT_EQ(fs::path(made).parent_path(), scratch.path());
    EXPECT_EQ(fs::path(made).filename().string().rfind("home-", 0), 0u) << made;
    EXPECT_TRUE(fs::is_empty(made));
    struct stat info {};
    ASSERT_EQ(::stat(made.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
}

// The path is assigned only after the directory has been made, so a failure leaves the caller's
// text as it was.
TEST(MakeTempDir, MissingTmpdirIsAnError) {
  ScratchDirectory scratch;
  ScopedVariable no_test_tmpdir("TEST_TMPDIR", std::nullopt);
  ScopedVariable tmpdir("TMPDIR", scratch.text() + "/missing");
  std::string made = "untouched";
  EXPECT_TRUE(make_temp_dir("x-", made) == std::errc::no_such_file_or_directory);
  EXPECT_EQ(made, "untouched");
}

TEST(RemoveTree, RemovesEverythingButFollowsNoLink) {
  ScratchDirectory scratch;
  const fs::path outside = scratch.path() / "outside";
  const fs::path tree = scratch.path() / "tree";
  fs::create_directories(outside);
  std::ofstream(outside / "keep") << "kept";
  fs::create_directories(tree / "a/b/c");
  std::ofstream(tree / "a/b/c/file") << "x";
  std::ofstream(tree / "top") << "y";
  fs::create_directory_symlink(outside, tree / "a/link-to-outside");
  fs::create_symlink(tree / "nowhere", tree / "dangling");

  remove_tree(tree.string());
  // symlink_status does not follow links, so even a dangling link left in the tree's place would
  // count as existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
  EXPECT_TRUE(fs::exists(outside / "keep"));
}

// Nests `depth` directories of `name_length`-byte names under `top`, each
// holding a file, through descriptors: the whole path is far longer than a
// path may be.
void nest_directories(const fs::path& top, int depth, std::size_t name_length) {
  const std::string name(name_length, 'd');
  int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  // Each directory is opened relative to the one above, which is then closed, so the depth costs
  // no descriptors. A failed ASSERT leaves only this function, not the test that called it.
  for (int level = 0; level < depth; ++level) {
    const int file = ::openat(fd, "file", O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(file, 0);
    ::close(file);
    ASSERT_EQ(::mkdirat(fd, name.c_str(), 0700), 0) << "level " << level;
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(fd);
    ASSERT_GE(next, 0);
    fd = next;
  }
  ::close(fd);
}

TEST(RemoveTree, RemovesTreesDeeperThanAPathCanName) {
  struct Case {
    int depth;
    std::size_t name_length;
  };
  // 25 levels of 200 bytes pass the path-length limit; 100 short levels
  // pass the number of directories the removal keeps open at once.
  for (const Case c : {Case{25, 200}, Case{100, 3}}) {
    SCOPED_TRACE(c.depth);
    ScratchDirectory scratch;
    const fs::path tree = scratch.path() / "tree";
    fs::create_directory(tree);
    nest_directories(tree, c.depth, c.name_length);
    remove_tree(tree.string());
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
  }
}

// Swaps the directory the removal is about to go into for a link to the
// victim directory, as a process left running in the tree could.
struct Swap {
  fs::path tree;
  fs::path victim;
  std::string at;
  bool done = false;
};

void swap_for_link(void* context, std::string_view name) {
  auto& swap = *static_cast<Swap*>(context);
  if (swap.done || name != swap.at) return;
  swap.done = true;
  // The rename frees the name for the link and keeps the real directory inside the tree, where a
  // later pass finds it.
  fs::rename(swap.tree / swap.at, swap.tree / (swap.at + "-moved"));
  fs::create_directory_symlink(swap.victim, swap.tree / swap.at);
}

TEST(RemoveTree, ADirectorySwappedForALinkMidwayLeavesTheLinkedFilesAlone) {
  ScratchDirectory scratch;
  const fs::path victim = scratch.path() / "victim";
  const fs::path tree = scratch.path() / "tree";
  fs::create_directories(victim / "inner");
  for (const char* file : {"one", "two", "inner/three"}) std::ofstream(victim / file) << file;
  fs::create_directories(tree / "a/b");
  std::ofstream(tree / "a/b/file") << "x";
  std::ofstream(tree / "a/file") << "y";

  Swap swap{tree, victim, "a"};
  // The first pass lists only a, which is swapped just before it is opened; the open refuses the
  // link, and the link itself is unlinked. The second pass finds a-moved and empties it, and the
  // third finds nothing, so the tree can go.
  remove_tree(tree.string(), {swap_for_link, &swap});
  // Without the swap the checks below would pass and prove nothing.
  ASSERT_TRUE(swap.done);
  for (const char* file : {"one", "two", "inner/three"}) {
    EXPECT_TRUE(fs::exists(victim / file)) << file;
  }
  // The moved directory was seen on a second look and went too.
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
}

TEST(RemoveTree, MissingPathIsNoError) {
  ScratchDirectory scratch;
  // Opening a missing path fails with an error that calls for no unlinking, and an empty path
  // returns before the open.
  remove_tree(scratch.text() + "/never-made");
  remove_tree("");
  EXPECT_TRUE(fs::exists(scratch.path()));
}

}  // namespace
}  // namespace golden::platform
