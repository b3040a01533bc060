/*
 * Checks, against the real file system, how the temporary directory is chosen, how new directories
 * are made in it and how a tree is removed. Tests that touch files work inside a Scratch, and
 * TmpdirAs points TMPDIR elsewhere for a scope. Where a test uses both, the Scratch comes first,
 * so reverse destruction restores TMPDIR before the directory is removed.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "runner/platform/temp_dir.hpp"

namespace runner::platform {
namespace {

namespace fs = std::filesystem;

// Sets TMPDIR for the scope and restores it after.
class TmpdirAs {
 public:
  explicit TmpdirAs(const std::optional<std::string>& value) {
    // Copied before set() runs, because setenv may invalidate the pointer getenv returned. An
    // unset variable leaves saved_ without a value, so the destructor unsets it again.
    if (const char* old = std::getenv("TMPDIR")) saved_ = old;
    set(value);
  }
  ~TmpdirAs() { set(saved_); }

 private:
  static void set(const std::optional<std::string>& value) {
    if (value) {
      ::setenv("TMPDIR", value->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  std::optional<std::string> saved_;
};

// A directory of the test's own, under the temporary directory as found.
class Scratch {
 public:
  // EXPECT, since the return inside gtest's ASSERT macros does not compile in a constructor.
  Scratch() { EXPECT_FALSE(make_temp_dir("temp-dir-test-", path_)); }
  ~Scratch() { remove_tree(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(SystemTempDir, TmpdirOrTmp) {
  {
    TmpdirAs tmpdir("/some/where");
    EXPECT_EQ(system_temp_dir(), "/some/where");
  }
  {
    TmpdirAs tmpdir("");
    EXPECT_EQ(system_temp_dir(), "/tmp");
  }
  {
    TmpdirAs tmpdir(std::nullopt);
    EXPECT_EQ(system_temp_dir(), "/tmp");
  }
}

TEST(MakeTempDir, NewPrivateDirectoriesUnderTmpdir) {
  Scratch scratch;
  // The trailing slash takes the branch in which make_temp_dir adds no separator of its own.
  TmpdirAs tmpdir(scratch.path() + "/");
  std::string first;
  std::string second;
  ASSERT_FALSE(make_temp_dir("home-", first));
  ASSERT_FALSE(make_temp_dir("home-", second));
  EXPECT_NE(first, second);
  for (const std::string& made : {first, second}) {
    EXPECT_EQ(fs::path(made).parent_path(), fs::path(scratch.path()));
    EXPECT_EQ(fs::path(made).filename().string().rfind("home-", 0), 0u) << made;
    EXPECT_TRUE(fs::is_empty(made));
    struct stat info {};
    ASSERT_EQ(::stat(made.c_str(), &info), 0);
    // The mask drops the file type bits, leaving the permissions: 0700 is owner only.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
}

TEST(MakeTempDir, MissingTmpdirIsAnError) {
  Scratch scratch;
  TmpdirAs tmpdir(scratch.path() + "/missing");
  std::string made = "untouched";
  EXPECT_TRUE(make_temp_dir("x-", made) == std::errc::no_such_file_or_directory);
  // make_temp_dir assigns the path only after mkdtemp succeeds.
  EXPECT_EQ(made, "untouched");
}

TEST(RemoveTree, RemovesEverythingButFollowsNoLink) {
  Scratch scratch;
  const fs::path outside = fs::path(scratch.path()) / "outside";
  const fs::path tree = fs::path(scratch.path()) / "tree";
  fs::create_directories(outside);
  std::ofstream(outside / "keep") << "kept";
  fs::create_directories(tree / "a/b/c");
  std::ofstream(tree / "a/b/c/file") << "x";
  std::ofstream(tree / "top") << "y";
  // FTW_PHYS makes nftw report this link itself, which remove_entry unlinks; a walk that followed
  // it would delete "keep".
  fs::create_directory_symlink(outside, tree / "a/link-to-outside");
  fs::create_symlink(tree / "nowhere", tree / "dangling");

  remove_tree(tree.string());
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
  EXPECT_TRUE(fs::exists(outside / "keep"));
}

TEST(RemoveTree, MissingPathIsNoError) {
  Scratch scratch;
  // nftw fails on a missing path, and remove_tree discards that result.
  remove_tree(scratch.path() + "/never-made");
  remove_tree("");
  EXPECT_TRUE(fs::exists(scratch.path()));
}

}  // namespace
}  // namespace runner::platform
