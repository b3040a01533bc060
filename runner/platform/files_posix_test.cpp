// The files seam against what a POSIX system may put at a path besides a
// regular file: links, dangling or not, named pipes and devices (made in a
// scratch directory: twins of the null and the full device, where the test
// may make device nodes). Nothing that is not a regular file is replaced,
// removed or emptied, and nothing is opened in a way that waits.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "runner/files_testing.hpp"
#include "runner/io_error.hpp"
#include "runner/platform/files.hpp"
#include "runner/special_files_posix_testing.hpp"
#include "test_aids/scratch_directory.hpp"

namespace runner::platform {
namespace {

namespace fs = std::filesystem;
using runner::testing::contents;
using runner::testing::kDocument;
using runner::testing::kVictim;
using runner::testing::make_device;
using runner::testing::write;
using test_aids::ScratchDirectory;
using Names = std::vector<std::string>;

// What a row puts at the path before the call.
enum class Standing {
  Nothing,
  LinkToVictim,  // a symbolic link to a file with data in another directory
  DanglingLink,
  NamedPipe,
  NullDevice,  // a twin of /dev/null
  FullDevice,  // a twin of /dev/full: every write fails with ENOSPC
};

// Makes the entry; false when the system does not let this process make it
// (device nodes need privilege).
bool make(Standing standing, const std::string& path, const fs::path& victim) {
  switch (standing) {
    case Standing::Nothing: return true;
    case Standing::LinkToVictim: fs::create_symlink(victim, path); return true;
    case Standing::DanglingLink:
      fs::create_symlink(victim.parent_path() / "nowhere", path);
      return true;
    case Standing::NamedPipe: return ::mkfifo(path.c_str(), 0600) == 0;
    case Standing::NullDevice: return make_device(path, 3);
    case Standing::FullDevice: return make_device(path, 7);
  }
  return false;
}

// What stands at the path now, without following a link.
std::optional<Standing> standing_at(const std::string& path, const fs::path& victim) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return Standing::Nothing;
  if (S_ISLNK(status.st_mode)) {
    return fs::read_symlink(path) == victim ? Standing::LinkToVictim : Standing::DanglingLink;
  }
  if (S_ISFIFO(status.st_mode)) return Standing::NamedPipe;
  if (S_ISCHR(status.st_mode) && status.st_rdev == makedev(1, 3)) return Standing::NullDevice;
  if (S_ISCHR(status.st_mode) && status.st_rdev == makedev(1, 7)) return Standing::FullDevice;
  return std::nullopt;  // a regular file, or anything else
}

// A scratch directory with "victim" in another one, and a reader of the
// named pipe, should a row make one: open before the writer comes, read
// after it has gone.
struct Stage {
  ScratchDirectory scratch;
  ScratchDirectory elsewhere;
  fs::path victim = elsewhere.path() / "victim";
  std::string path = scratch / "out";
  bool made = false;
  int reader = -1;

  explicit Stage(Standing standing) {
    write(victim, kVictim);
    made = make(standing, path, victim);
    if (made && standing == Standing::NamedPipe) {
      reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
  }
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;
  ~Stage() {
    if (reader >= 0) ::close(reader);
  }
  // What reached the named pipe.
  std::string piped() const {
    std::string bytes;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = ::read(reader, buffer, sizeof buffer)) > 0) {
      bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return bytes;
  }
};

struct WriteCase {
  const char* what;
  Standing before;
  LinkHandling links;
  std::string error;              // the error's text, "" for none
  std::optional<Standing> after;  // nullopt: a regular file holding the document
  std::string victim_after;
};

const WriteCase kWriteCases[] = {
    {"a link, followed: what it points at is written in place", Standing::LinkToVictim,
     LinkHandling::WriteTarget, "", Standing::LinkToVictim, kDocument},
    {"a link, replaced: what it points at is never written", Standing::LinkToVictim,
     LinkHandling::ReplaceLink, "", std::nullopt, kVictim},
    {"a dangling link, followed: nothing is created through it", Standing::DanglingLink,
     LinkHandling::WriteTarget, "No such file or directory (os error 2)", Standing::DanglingLink,
     kVictim},
    {"a dangling link, replaced", Standing::DanglingLink, LinkHandling::ReplaceLink, "",
     std::nullopt, kVictim},
    {"a named pipe: its reader gets the document", Standing::NamedPipe, LinkHandling::WriteTarget,
     "", Standing::NamedPipe, kVictim},
    {"a named pipe, links replaced: the same", Standing::NamedPipe, LinkHandling::ReplaceLink, "",
     Standing::NamedPipe, kVictim},
    {"the null device: written, never replaced", Standing::NullDevice, LinkHandling::WriteTarget,
     "", Standing::NullDevice, kVictim},
    {"the full device: its error, and it stays", Standing::FullDevice, LinkHandling::WriteTarget,
     "No space left on device (os error 28)", Standing::FullDevice, kVictim},
};

TEST(WriteFile, WhatIsNoRegularFileIsWrittenInPlaceAndNeverReplaced) {
  for (const WriteCase& c : kWriteCases) {
    SCOPED_TRACE(c.what);
    const Stage stage(c.before);
    if (!stage.made) {
      std::cout << "skipped (cannot make the device here): " << c.what << "\n";
      continue;
    }
    const std::error_code error = write_file(stage.path, kDocument, c.links);
    EXPECT_EQ(error ? os_error_text(error) : "", c.error);
    if (c.after) {
      EXPECT_EQ(standing_at(stage.path, stage.victim), c.after);
    } else {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(stage.path)));
      EXPECT_EQ(contents(stage.path), kDocument);
    }
    if (c.before == Standing::NamedPipe) {
      EXPECT_EQ(stage.piped(), kDocument);
    }
    EXPECT_EQ(contents(stage.victim), c.victim_after);
    EXPECT_EQ(stage.scratch.names(), Names{"out"}) << "nothing beside it";
  }
}

TEST(MarkerFile, NothingThatStandsAtThePathIsTakenForTheRunsOwn) {
  for (const Standing standing : {Standing::LinkToVictim, Standing::DanglingLink,
                                  Standing::NamedPipe, Standing::NullDevice}) {
    SCOPED_TRACE(static_cast<int>(standing));
    const Stage stage(standing);
    if (!stage.made) continue;  // a device node this process may not make
    std::optional<FileIdentity> created;
    EXPECT_FALSE(create_new_file(stage.path, created));
    EXPECT_FALSE(created);
    EXPECT_EQ(standing_at(stage.path, stage.victim), standing);
    EXPECT_EQ(contents(stage.victim), kVictim);
    EXPECT_EQ(stage.elsewhere.names(), Names{"victim"}) << "nothing made through a link";
  }
}

std::error_code read_without_hanging(const std::string& path) {
  return runner::testing::call_without_hanging(path, std::chrono::seconds(10), "the read waits",
                                               [&path] {
                                                 std::string bytes;
                                                 return read_file(path, bytes);
                                               });
}

TEST(ReadFile, RefusesPipesAndDevicesWithoutWaiting) {
  const std::pair<Standing, std::string> cases[] = {
      {Standing::NamedPipe, "a named pipe, not a regular file"},
      {Standing::NullDevice, "a device, not a regular file"},
      {Standing::DanglingLink, "No such file or directory (os error 2)"},
  };
  for (const auto& [standing, message] : cases) {
    SCOPED_TRACE(message);
    ScratchDirectory scratch;
    const std::string path = scratch / "golden";
    if (!make(standing, path, scratch.path() / "victim")) continue;
    EXPECT_EQ(os_error_text(read_without_hanging(path)), message);
  }
  // A link to a regular file is read through.
  const Stage stage(Standing::LinkToVictim);
  std::string bytes;
  EXPECT_FALSE(read_file(stage.path, bytes));
  EXPECT_EQ(bytes, kVictim);
}

}  // namespace
}  // namespace runner::platform
