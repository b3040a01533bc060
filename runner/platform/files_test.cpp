// The files seam on every system: a regular destination is replaced whole
// through a temporary file of its own, a marker is created only where
// nothing stands and removed only while it is the run's own, and a read
// takes regular files alone. The links, pipes and devices of each system
// have tables of their own beside this one.
#include "runner/platform/files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runner/files_testing.hpp"
#include "runner/platform/testing.hpp"
#include "test_aids/scratch_directory.hpp"

namespace runner::platform {
namespace {

namespace fs = std::filesystem;
using platform::testing::current_process_id;
using runner::testing::contents;
using runner::testing::kDocument;
using runner::testing::kVictim;
using runner::testing::write;
using test_aids::ScratchDirectory;
using Names = std::vector<std::string>;

// Each row: what stands at "out" (and beside it) before the write, whether
// the write fails, what "out" holds after, and every name in the directory
// after; a file "victim" in a directory of its own must keep its bytes.
struct WriteCase {
  const char* what;
  void (*before)(const ScratchDirectory& scratch, const fs::path& victim);
  bool fails;
  std::optional<std::string> out_after;  // nullopt: not a regular file
  Names names_after;
};

// The name that an earlier writer used for its temporary file: beside the
// destination, told apart by the process id alone, so anyone could plant a
// link there first.
std::string former_temporary_name(const ScratchDirectory& scratch) {
  return scratch / ("out.tmp." + std::to_string(current_process_id()));
}

const WriteCase kWriteCases[] = {
    {"nothing there: a new regular file",
     [](const ScratchDirectory&, const fs::path&) {},
     false,
     kDocument,
     {"out"}},
    {"a regular file: replaced whole",
     [](const ScratchDirectory& scratch, const fs::path&) {
       write(scratch / "out", "an older, longer document than the new one");
     },
     false,
     kDocument,
     {"out"}},
    {"a hard link to another's file planted at a guessable temporary name: that file is never "
     "written",
     [](const ScratchDirectory& scratch, const fs::path& victim) {
       fs::create_hard_link(victim, former_temporary_name(scratch));
     },
     false,
     kDocument,
     {"out", "out.tmp." + std::to_string(current_process_id())}},
    {"a directory: an error, and nothing made beside it",
     [](const ScratchDirectory& scratch, const fs::path&) {
       fs::create_directory(scratch / "out");
     },
     true,
     std::nullopt,
     {"out"}},
};

TEST(WriteFile, RegularDestinationsAreReplacedThroughAFileOfTheirOwn) {
  for (const WriteCase& c : kWriteCases) {
    for (const LinkHandling links : {LinkHandling::WriteTarget, LinkHandling::ReplaceLink}) {
      SCOPED_TRACE(c.what);
      const ScratchDirectory scratch;
      const ScratchDirectory elsewhere;
      const fs::path victim = elsewhere.path() / "victim";
      write(victim, kVictim);
      c.before(scratch, victim);
      const std::error_code error = write_file(scratch / "out", kDocument, links);
      EXPECT_EQ(static_cast<bool>(error), c.fails) << error.message();
      if (c.out_after) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(scratch / "out")));
        EXPECT_EQ(contents(scratch / "out"), *c.out_after);
      }
      EXPECT_EQ(scratch.names(), c.names_after);
      EXPECT_EQ(contents(victim), kVictim);
    }
  }
}

TEST(WriteFile, InAMissingDirectoryIsAnErrorThatLeavesNothing) {
  const ScratchDirectory scratch;
  EXPECT_TRUE(write_file(scratch / "missing/out", kDocument, LinkHandling::WriteTarget));
  EXPECT_EQ(scratch.names(), Names{});
}

// Each row: what stands at "marker" before, whether the run creates its
// marker, and what "marker" holds once the run has ended (nullopt: gone).
struct MarkerCase {
  const char* what;
  std::optional<std::string> before;  // a regular file's bytes; nullopt: nothing
  bool created;
  std::optional<std::string> after;
};

const MarkerCase kMarkerCases[] = {
    {"nothing there: created, then removed", std::nullopt, true, std::nullopt},
    {"a file with data: kept as it is", "someone's data", false, "someone's data"},
    {"an empty file: still not the run's own", "", false, ""},
};

TEST(MarkerFile, IsCreatedOnlyWhereNothingStandsAndRemovedOnlyWhenItIsTheRunsOwn) {
  for (const MarkerCase& c : kMarkerCases) {
    SCOPED_TRACE(c.what);
    const ScratchDirectory scratch;
    if (c.before) write(scratch / "marker", *c.before);
    std::optional<FileIdentity> created;
    ASSERT_FALSE(create_new_file(scratch / "marker", created));
    EXPECT_EQ(created.has_value(), c.created);
    EXPECT_TRUE(fs::exists(scratch / "marker"));
    if (created) {
      EXPECT_EQ(contents(scratch / "marker"), "");
      EXPECT_FALSE(remove_created_file(scratch / "marker", *created));
    }
    EXPECT_EQ(fs::exists(scratch / "marker"), c.after.has_value());
    if (c.after) {
      EXPECT_EQ(contents(scratch / "marker"), *c.after);
    }
    EXPECT_EQ(scratch.names(), c.after ? Names{"marker"} : Names{});
  }
}

TEST(MarkerFile, AnotherFileInItsPlaceIsLeftAloneAndAMissingOneIsAnError) {
  const ScratchDirectory scratch;
  std::optional<FileIdentity> created;
  ASSERT_FALSE(create_new_file(scratch / "marker", created));
  ASSERT_TRUE(created);
  // Another file takes the name while the run goes on; the run's own is
  // kept elsewhere, so that its identity is not given to the newcomer.
  fs::rename(scratch / "marker", scratch / "moved");
  write(scratch / "marker", "another's");
  EXPECT_EQ(remove_created_file(scratch / "marker", *created), not_the_created_file());
  EXPECT_EQ(contents(scratch / "marker"), "another's");

  fs::remove(scratch / "marker");
  EXPECT_TRUE(remove_created_file(scratch / "marker", *created));
  EXPECT_EQ(scratch.names(), Names{"moved"});
}

TEST(ReadFile, TakesRegularFilesAlone) {
  const ScratchDirectory scratch;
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
  EXPECT_FALSE(is_not_a_regular_file(not_the_created_file()));
  EXPECT_EQ(bytes, std::string("kept:bytes\0\xFF\r\n", 14));
}

}  // namespace
}  // namespace runner::platform
