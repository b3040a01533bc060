// Helpers shared by the suite's own tests: scoped environment changes,
// throw-away directories, files and fake tools, and catching a scenario's
// stop.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace test_support {

// Sets (or, with nullopt, unsets) an environment variable for the scope and
// restores its former state after.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv();

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

// A new directory under the system's temporary directory, removed with its
// contents when the scope ends.
class TempTree {
 public:
  TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;
  ~TempTree();

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Points TMPDIR at a fresh directory for the scope, with TEST_TMPDIR, which
// would come first, unset, so that a test can see what was left in it.
class FreshTmpdir {
 public:
  FreshTmpdir();
  const std::filesystem::path& path() const { return tree_.path(); }
  // The names of what stands in the directory now.
  std::string leftovers() const;

 private:
  TempTree tree_;  // made under the former TMPDIR, before the switch
  ScopedEnv env_;
  ScopedEnv no_test_tmpdir_{"TEST_TMPDIR", std::nullopt};
};

void write_file(const std::filesystem::path& file, std::string_view bytes);
std::string read_file(const std::filesystem::path& file);

// Writes an executable /bin/sh script with the given body, creating missing
// parent directories.
void write_script(const std::filesystem::path& file, std::string_view body);

// Where a program stands on PATH; empty when nowhere.
std::filesystem::path find_on_path(std::string_view program);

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
