// A bless run of a suite built on the runner, cut short by a signal while it
// writes a large golden file: /proc shows when it writes, which Windows has
// not.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "test_aids/scratch_directory.hpp"
#include "tests/e2e/process_watch_posix.hpp"
#include "tests/e2e/suites.hpp"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Whether the process holds a file in the directory other than `golden`:
// the new file being written, named or not. False once it has ended.
bool writes_into(int pid, const fs::path& directory, const fs::path& golden) {
  std::error_code error;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const fs::path target = fs::read_symlink(fd.path(), error);
    if (error) continue;
    if (target.string().starts_with(directory.string() + "/") && target != golden) return true;
  }
  return false;
}

// The names in the directory.
std::vector<std::string> entries(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// SIGINT and SIGTERM end the run after its clean-up, SIGKILL at once:
// either way the golden directory holds what it held before, and nothing
// else.
TEST(GoldenFiles, ABlessRunCutShortWhileWritingLeavesNothingBehind) {
  for (const int signal : {SIGINT, SIGTERM, SIGKILL}) {
    SCOPED_TRACE(::strsignal(signal));
    const test_aids::ScratchDirectory scratch;
    const fs::path directory = scratch.path() / "golden";
    const fs::path golden = directory / "bytes.out";
    fs::create_directory(directory);
    std::ofstream(golden, std::ios::binary) << "old";
    // The signal must come while the file is written: when it came too
    // late (the file is in place) or the run ended first, try again.
    bool caught = false;
    for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
      bool writing = false;
      const ProgramResult result =
          run_suite(Suite::GoldenFiles, {"--exact", "bytes"},
                    {{"RUNNER_BLESS", "1"},
                     {"GOLDEN_SUITE_LARGE", "1"},
                     {"GOLDEN_SUITE_DIR", scratch.path().string()}},
                    OutputWiring::Separate, [&](int pid) {
                      while (!(writing = writes_into(pid, directory, golden))) {
                        if (process_is_gone(pid)) return;
                      }
                      ::kill(pid, signal);
                    });
      if (!writing) {
        ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
        std::ofstream(golden, std::ios::binary) << "old";
        continue;
      }
      EXPECT_EQ(result.signal, signal) << result.out << result.err;
      caught = read_file(golden) == "old";
      if (!caught) std::ofstream(golden, std::ios::binary) << "old";
    }
    EXPECT_TRUE(caught) << "no attempt caught the run while it wrote";
    EXPECT_EQ(entries(directory), std::vector<std::string>{"bytes.out"});
    EXPECT_EQ(read_file(golden), "old");
  }
}

}  // namespace
}  // namespace e2e
