// Temporary directories on Windows: made under the user's temporary
// directory, removed whole, read-only entries included, without ever going
// through a junction or a symbolic link.
#include <windows.h>
// After windows.h, which it needs.
#include <winioctl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "runner/io_error.hpp"
#include "test_aids/scoped_variable.hpp"
#include "test_aids/scratch_directory.hpp"
#include "tests/platform/paths.hpp"
#include "tests/platform/temp_dir.hpp"
#include "tests/platform/tree_removal_windows.hpp"

namespace golden::platform {
namespace {

namespace fs = std::filesystem;
using test_aids::ScopedVariable;
using test_aids::ScratchDirectory;

// TMP is what GetTempPathW reads first.
TEST(SystemTempDir, TheUsersTemporaryDirectory) {
  const ScratchDirectory scratch;
  const ScopedVariable tmp("TMP", scratch.text());
  // GetTempPathW ends its answer with a backslash even though TMP is given without one, and
  // system_temp_dir passes that on unchanged.
  EXPECT_EQ(system_temp_dir(), scratch.text() + "\\");
}

TEST(MakeTempDir, NewDirectoriesWithUnguessableNames) {
  const ScratchDirectory scratch;
  const ScopedVariable tmp("TMP", scratch.text());
  std::string first;
  std::string second;
  ASSERT_FALSE(make_temp_dir("home-", first));
  ASSERT_FALSE(make_temp_dir("home-", second));
  EXPECT_NE(first, second);
  for (const std::string& made : {first, second}) {
    const fs::path path = utf8_path(made);
    // The base already ends in a backslash, so make_temp_dir adds no separator and the new
    // directory lies directly in the scratch directory.
    EXPECT_EQ(path.parent_path(), scratch.path());
    const std::string name = utf8_text(path.filename());
    // Searching backwards from position 0 can match only at the start, so 0 means the name begins
    // with the prefix.
    EXPECT_EQ(name.rfind("home-", 0), 0u) << made;
    // 128 random bits in hexadecimal.
    EXPECT_EQ(name.size(), 5u + 32u) << made;
    EXPECT_TRUE(fs::is_empty(path));
  }
}

TEST(MakeTempDir, AMissingTemporaryDirectoryIsAnError) {
  const ScratchDirectory scratch;
  // Only the last part of this path is missing. CreateDirectoryW makes one level and not its
  // parents, so it fails with an error other than ERROR_ALREADY_EXISTS, and make_temp_dir returns
  // at once instead of trying other suffixes.
  const ScopedVariable tmp("TMP", scratch.text() + "\\missing");
  // The output is assigned only after a directory was made, so a failed call must leave this text
  // as it was.
  std::string made = "untouched";
  const std::error_code error = make_temp_dir("x-", made);
  ASSERT_TRUE(error);
  EXPECT_STREQ(runner::io_error_kind_name(error.value()), "NotFound");
  EXPECT_EQ(made, "untouched");
}

// The stream is a temporary that closes at the end of its statement, so no open handle of the
// test's own gets in the way of a later removal. Binary mode keeps line ends as given.
void write(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

void make_read_only(const fs::path& path) {
  // The flag is added to the attributes already there, so a directory keeps its others.
  ASSERT_TRUE(::SetFileAttributesW(path.c_str(),
                                   ::GetFileAttributesW(path.c_str()) | FILE_ATTRIBUTE_READONLY));
}

TEST(RemoveTree, RemovesReadOnlyFilesAndDirectories) {
  const ScratchDirectory scratch;
  const fs::path tree = scratch.path() / "tree";
  fs::create_directories(tree / "a" / "b");
  write(tree / "a" / "b" / "locked", "x");
  write(tree / "top", "y");
  make_read_only(tree / "a" / "b" / "locked");
  make_read_only(tree / "top");
  make_read_only(tree / "a" / "b");
  remove_tree(utf8_text(tree));
  EXPECT_FALSE(fs::exists(tree));
}

// A directory nested `depth` levels below `top`, each level holding a file,
// named through the "\\?\" form: the whole path may be far longer than
// MAX_PATH.
void nest_directories(const fs::path& top, int depth, std::size_t name_length) {
  // This form turns off the usual path clean-up, so `top` must be absolute and use backslashes
  // throughout.
  std::wstring path = L"\\\\?\\" + top.wstring();
  const std::wstring name(name_length, L'd');
  // The file is made before going down, so the innermost directory stays empty: depth 3 puts files
  // in `top`, d and d\d, but none in d\d\d. With separators, 15 names of 200 add 3015 characters
  // and 100 names of 3 add 400.
  for (int level = 0; level < depth; ++level) {
    const HANDLE file = ::CreateFileW((path + L"\\file").c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "level " << level;
    ::CloseHandle(file);
    path += L"\\" + name;
    ASSERT_TRUE(::CreateDirectoryW(path.c_str(), nullptr)) << "level " << level;
  }
}

TEST(RemoveTree, RemovesTreesDeeperThanAPathCanName) {
  struct Case {
    int depth;
    std::size_t name_length;
  };
  // 15 levels of 200 characters pass MAX_PATH (and stay within the 4096
  // bytes that Wine can map onto a Linux path); 100 short levels make many
  // levels.
  for (const Case c : {Case{15, 200}, Case{100, 3}}) {
    SCOPED_TRACE(c.depth);
    const ScratchDirectory scratch;
    const fs::path tree = scratch.path() / "tree";
    fs::create_directory(tree);
    nest_directories(tree, c.depth, c.name_length);
    remove_tree(utf8_text(tree));
    EXPECT_FALSE(fs::exists(tree));
  }
}

// The mount-point form of a reparse buffer, which the SDK's user-mode
// headers do not declare.
struct MountPointBuffer {
  // The tag, the data length and the reserved word form an 8-byte header that data_length does not
  // count. The offsets and lengths after it are in bytes, and the offsets start at `paths`.
  DWORD tag;
  WORD data_length;
  WORD reserved;
  WORD substitute_offset;
  WORD substitute_length;
  WORD print_offset;
  WORD print_length;
  // Holds both names, each with its terminator. A target of n characters takes 2n + 6 of these, so
  // n may be at most 1021.
  wchar_t paths[2048];
};

// Makes `link` a junction to `target`; false when the file system makes
// none (Wine 8 does not).
bool make_junction(const fs::path& link, const fs::path& target) {
  // A junction is a reparse point set on an existing empty directory, so that directory has to
  // come first.
  fs::create_directory(link);
  const HANDLE handle =
      ::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const std::wstring substitute = L"\\??\\" + target.wstring();
  const std::wstring print = target.wstring();
  MountPointBuffer buffer{};
  buffer.tag = IO_REPARSE_TAG_MOUNT_POINT;
  // Lengths leave out the terminators, which the zeroed buffer supplies, while offsets must step
  // over them. For the target C:\t, the substitute has 8 characters: its length is 16, the print
  // name starts at 18 and has length 8, and data_length is 8 + 14 * 2 = 36.
  buffer.substitute_length = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  buffer.print_offset = static_cast<WORD>((substitute.size() + 1) * sizeof(wchar_t));
  buffer.print_length = static_cast<WORD>(print.size() * sizeof(wchar_t));
  std::memcpy(buffer.paths, substitute.c_str(), buffer.substitute_length);
  std::memcpy(buffer.paths + substitute.size() + 1, print.c_str(), buffer.print_length);
  buffer.data_length =
      static_cast<WORD>(8 + (substitute.size() + print.size() + 2) * sizeof(wchar_t));
  DWORD returned = 0;
  const bool made = ::DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, &buffer,
                                      8 + buffer.data_length, nullptr, 0, &returned, nullptr);
  ::CloseHandle(handle);
  // Takes the plain directory away again, after the handle on it is closed, so a failed attempt
  // leaves nothing under the link's name.
  if (!made) fs::remove(link);
  return made;
}

constexpr const char* kNoJunctions =
    "this file system makes no junctions (Wine 8 answers ERROR_NOT_SUPPORTED)";

TEST(RemoveTree, RemovesJunctionsAsLinksAndLeavesTheirTargets) {
  const ScratchDirectory scratch;
  const fs::path outside = scratch.path() / "outside";
  const fs::path tree = scratch.path() / "tree";
  fs::create_directories(outside);
  write(outside / "keep", "kept");
  // Being read-only would not save this file from a removal that entered the junction, as
  // delete_by_handle clears that attribute first.
  make_read_only(outside / "keep");
  fs::create_directories(tree / "a");
  if (!make_junction(tree / "a" / "junction", outside)) GTEST_SKIP() << kNoJunctions;
  remove_tree(utf8_text(tree));
  EXPECT_FALSE(fs::exists(tree));
  EXPECT_TRUE(fs::exists(outside / "keep"));
}

TEST(RemoveTree, ATopThatIsAJunctionGoesAloneAsALink) {
  const ScratchDirectory scratch;
  const fs::path outside = scratch.path() / "outside";
  fs::create_directories(outside);
  write(outside / "keep", "kept");
  if (!make_junction(scratch.path() / "home", outside)) GTEST_SKIP() << kNoJunctions;
  // The top is opened as the link itself, so remove_tree_reporting deletes it before any listing
  // starts.
  remove_tree(utf8_text(scratch.path() / "home"));
  // symlink_status looks at the link and not through it, so a link left behind would be noticed
  // whatever its target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(scratch.path() / "home")));
  EXPECT_TRUE(fs::exists(outside / "keep"));
}

struct Swap {
  fs::path tree;
  fs::path victim;
  std::string at;
  // `done` says the probe met the name, `made` that the junction could be set; the test fails
  // without the first but only skips without the second.
  bool done = false;
  bool made = false;
};

void swap_for_junction(void* context, std::string_view name) {
  auto& swap = *static_cast<Swap*>(context);
  // The probe is called for every plain directory met, "b" and "a-moved" included, but the swap
  // must happen once.
  if (swap.done || name != swap.at) return;
  swap.done = true;
  // The removal closes its own handle on the entry before calling the probe and opens the name
  // again afterwards, so it then meets the junction.
  fs::rename(swap.tree / swap.at, swap.tree / (swap.at + "-moved"));
  swap.made = make_junction(swap.tree / swap.at, swap.victim);
}

TEST(RemoveTree, ADirectorySwappedForAJunctionMidwayLeavesTheLinkedFilesAlone) {
  const ScratchDirectory scratch;
  const fs::path victim = scratch.path() / "victim";
  const fs::path tree = scratch.path() / "tree";
  fs::create_directories(victim / "inner");
  for (const char* file : {"one", "two"}) write(victim / file, file);
  write(victim / "inner" / "three", "three");
  fs::create_directories(tree / "a" / "b");
  write(tree / "a" / "b" / "file", "x");
  Swap swap{tree, victim, "a"};
  // The first listing of the tree holds only "a", which by the time it is reopened is a junction
  // and goes as a link. The second pass finds "a-moved" and empties it, and the third finds
  // nothing, so the top can go.
  remove_tree(utf8_text(tree), {swap_for_junction, &swap});
  ASSERT_TRUE(swap.done);
  if (!swap.made) GTEST_SKIP() << kNoJunctions;
  for (const fs::path& file : {victim / "one", victim / "two", victim / "inner" / "three"}) {
    EXPECT_TRUE(fs::exists(file)) << file;
  }
  EXPECT_FALSE(fs::exists(tree));
}

TEST(RemoveTree, MissingPathIsNoError) {
  const ScratchDirectory scratch;
  remove_tree(scratch.text() + "\\never-made");
  // An empty path returns before anything is opened.
  remove_tree("");
  EXPECT_TRUE(fs::exists(scratch.path()));
  EXPECT_FALSE(remove_tree_reporting(scratch.text() + "\\never-made"));
}

TEST(RemoveTreeReporting, SaysWhyATreeStays) {
  // A file held open without delete sharing cannot go, nor can the
  // directories above it; the rest goes.
  const ScratchDirectory scratch;
  const fs::path tree = scratch.path() / "tree";
  fs::create_directories(tree / "a");
  write(tree / "a" / "held", "x");
  write(tree / "loose", "y");
  // The removal asks for DELETE access, which this share mode refuses, so opening the entry
  // already fails.
  const HANDLE held = ::CreateFileW((tree / "a" / "held").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // The sharing violation is noted first and kept. The later refusals to delete "a" and the top,
  // which are not empty, do not replace it.
  EXPECT_EQ(remove_tree_reporting(utf8_text(tree)),
            std::error_code(ERROR_SHARING_VIOLATION, std::system_category()));
  EXPECT_TRUE(fs::exists(tree / "a" / "held"));
  EXPECT_FALSE(fs::exists(tree / "loose"));
  ::CloseHandle(held);
  // With the handle closed, a second call finishes what the first had to leave.
  EXPECT_FALSE(remove_tree_reporting(utf8_text(tree)));
  EXPECT_FALSE(fs::exists(tree));
}

}  // namespace
}  // namespace golden::platform
