// Helpers shared by the suite's own tests: a fresh temporary directory for
// the scope, files, catching a scenario's stop, and the few expected texts
// that differ between systems. Their scratch directories and environment
// guards come from the tests' aids (test_aids/).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "test_aids/scoped_variable.hpp"
#include "test_aids/scratch_directory.hpp"

namespace test_support {

// The variable that places the system's temporary directory when
// TEST_TMPDIR is unset: TMPDIR on POSIX systems, TMP on Windows.
const char* temp_dir_variable();

// Points the temporary directory at a fresh one for the scope, with
// TEST_TMPDIR, which would come first, unset, so that a test can see what
// was left in it.
class FreshTmpdir {
 public:
  FreshTmpdir();
  const std::filesystem::path& path() const { return tree_.path(); }
  // The names of what stands in the directory now.
  std::string leftovers() const;

 private:
  test_aids::ScratchDirectory tree_;  // made under the former temporary directory
  test_aids::ScopedVariable env_;
  test_aids::ScopedVariable no_test_tmpdir_{"TEST_TMPDIR", std::nullopt};
};

void write_file(const std::filesystem::path& file, std::string_view bytes);
std::string read_file(const std::filesystem::path& file);

// The path as UTF-8 text, with the system's separators.
std::string text_of(const std::filesystem::path& path);

// The process's environment, each "NAME=value" in its order (UTF-8).
std::vector<std::string> environment_entries();

// Whether the system sets the variable anew in every process it starts,
// after what the process inherits, so that a child may list it elsewhere
// than its parent gave it: under Wine, Wine's own; elsewhere none.
bool set_by_the_system(std::string_view name);

// What the fixture reads as the exit code of a tool that crashed (the fake
// tool's crash step): -1 for a signal on POSIX systems, 0xC0000005 read as
// signed on Windows.
int crash_exit_code();

// Whether the expected texts below take Windows' forms.
bool windows_forms();

// An operating-system error as the fixture shows it. Its code and kind
// differ between systems; its message is pinned on POSIX systems only,
// where it is the C library's fixed text: Windows' messages differ between
// versions and from Wine's. Plain constants, so that tables of other files'
// statics may use the ones below.
struct OsError {
  int posix_code;
  const char* posix_kind;
  const char* posix_message;
  int windows_code;
  const char* windows_kind;
};

// Os { code: 2, kind: NotFound, message: "No such file or directory" }, with
// the message "<system message>" on Windows.
std::string debug_form(const OsError& error);

// No such file or directory (os error 2), or "<system message> (os error 2)"
// on Windows.
std::string display_form(const OsError& error);

// The text with each system message in either form above replaced by
// "<system message>" on Windows; unchanged on POSIX systems.
std::string masked(std::string text);

// A file or directory that is missing, in a directory that exists.
extern const OsError kNoSuchFile;

// What a Windows program sees for a directory that is missing.
extern const OsError kNoSuchDirectory;

// A project-relative path as the system writes it: with backslashes on
// Windows.
std::string with_system_separators(std::string_view path);

// A program called `name` in the directory: with the extension programs
// have on the system.
std::filesystem::path program_path(const std::filesystem::path& directory, std::string_view name);

// What a runner::fail stop carried.
struct Stop {
  std::string message;
  std::string file;
  std::uint32_t line = 0;
};

// Runs the body and gives the stop it ended with, or nullopt when it
// returned.
std::optional<Stop> stop_of(const std::function<void()>& body);

}  // namespace test_support
