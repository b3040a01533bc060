// The fixture's pieces where POSIX systems differ from Windows: file
// permissions, symbolic links (Wine makes none), paths that are not UTF-8,
// and programs that a POSIX system refuses to run.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/test_support.hpp"
#include "tests/vesk_fixture.hpp"

namespace golden {
namespace {

namespace fs = std::filesystem;
using test_aids::ScopedVariable;
using test_aids::ScratchDirectory;
using test_support::FreshTmpdir;
using test_support::stop_of;
using test_support::write_file;

// U+FFFD encoded in UTF-8, the character that stands in for bytes that cannot be decoded.
const std::string kReplacement = "\xEF\xBF\xBD";
// The debug form of the error, as a failed start reports it; a failed file read uses the display
// form, "Permission denied (os error 13)".
const std::string kPermissionDenied =
    R"(Os { code: 13, kind: PermissionDenied, message: "Permission denied" })";

TEST(ExpectedExitCode, UnreadableFileFailsToRead) {
  ScratchDirectory dir;
  const fs::path file = dir.path() / "locked.exitcode";
  write_file(file, "0");
  fs::permissions(file, fs::perms::none);
  // Permission bits do not stop a privileged user such as root, so the test first tries the file
  // itself and skips when the open succeeds.
  if (std::FILE* probe = std::fopen(file.c_str(), "rb")) {
    std::fclose(probe);
    GTEST_SKIP() << "running with privileges that read any file";
  }
  const auto stop = stop_of([&] { read_exit_code_file(file); });
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->message, "Failed to read " + file.string() + ": Permission denied (os error 13)");
}

TEST(Paths, ForwardSlashFormShowsBytesThatAreNotUtf8AsReplacements) {
  EXPECT_EQ(forward_slash("/odd\xFF/name"), "/odd" + kReplacement + "/name");
}

TEST(IsolatedHome, LinksInTheHomeGoWithoutBeingFollowed) {
  FreshTmpdir tmp;
  // Declared outside the block so that the path can still be checked after the home's destructor
  // has run.
  fs::path where;
  {
    const IsolatedHome home = isolated_home();
    where = home.path();
    write_file(where / ".kiv/veskery/x/deep/inbox", "message");
    // The link leads to the directory that holds the home, so a removal that followed it would
    // leave the home's own tree.
    fs::create_directory_symlink(tmp.path(), where / ".kiv/link");
  }
  EXPECT_FALSE(fs::exists(where));
  EXPECT_EQ(tmp.leftovers(), "");
}

TEST(RunTool, ToolThatCannotStartStopsWithTheStartMessage) {
  ScratchDirectory tools;
  FreshTmpdir tmp;
  const IsolatedHome home = isolated_home();
  fs::create_directory(tools.path() / "a-directory");
  // The file has an interpreter line but is not made executable, so the start is refused for its
  // permissions.
  write_file(tools.path() / "not-executable", "#!/bin/sh\n");
  const struct {
    std::string tool;
    std::string detail;
  } cases[] = {
      {(tools.path() / "a-directory").string(), kPermissionDenied},
      {(tools.path() / "not-executable").string(), kPermissionDenied},
  };
  for (const auto& c : cases) {
    ScopedVariable tool("VESK_BINARY", c.tool);
    const auto stop =
        stop_of([&] { run(tool_command(home).arg("list"), "failed to run vesk.sh list"); });
    ASSERT_TRUE(stop) << c.tool;
    EXPECT_EQ(stop->message, "failed to run vesk.sh list: " + c.detail) << c.tool;
    EXPECT_EQ(stop->file, "tests/vesk_fixture_posix_test.cpp");
    // A command whose result is of no interest ignores the failure too.
    EXPECT_FALSE(stop_of([&] { run_ignoring_result(tool_command(home).arg("stop")); }));
  }
}

TEST(Checks, FileCheckFollowsLinks) {
  FreshTmpdir tmp;
  const IsolatedHome home = isolated_home();
  const std::string message =
      "assertion failed: home.path().join(\".kiv/veskery/testid/ready\").exists()";
  // The same check runs against three states of one home: no entry, a link without a target, and a
  // link whose target exists.
  const auto check = [&] { check_file(home, ".kiv/veskery/testid/ready"); };
  ASSERT_TRUE(stop_of(check));
  EXPECT_EQ(stop_of(check)->message, message);
  fs::create_directories(home.path() / ".kiv/veskery/testid");
  // The target need not exist when a symbolic link is made, which leaves the link dangling until
  // "nowhere" is written below.
  fs::create_symlink(home.path() / "nowhere", home.path() / ".kiv/veskery/testid/ready");
  EXPECT_TRUE(stop_of(check)) << "a dangling link is no file";
  // Creating the target is enough to satisfy the check through the link, even though the file is
  // empty.
  write_file(home.path() / "nowhere", "");
  EXPECT_FALSE(stop_of(check));
}

}  // namespace
}  // namespace golden
