#include "runner/log_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#include "runner/io_error.hpp"

namespace runner {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh directory of the test's own, removed with its contents after.
class Scratch {
 public:
  // A name taken meanwhile is tried again with another.
  Scratch() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = fs::temp_directory_path() / ("log-file-" + std::to_string(random()));
      if (fs::create_directory(path_)) return;
    }
    throw std::runtime_error("no free name for a scratch directory");
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() {
    std::error_code ignored;  // a leftover in the temporary area harms no one
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Opened a second time, as another process would: the system's sharing
// rules do not tell the processes apart.
TEST(LogFile, OthersMayReadWriteAndDeleteItWhileTheRunWritesIt) {
  const Scratch scratch;
  const fs::path path = scratch.path() / "run.log";
  std::ofstream(path, std::ios::binary) << "an older log, longer than the new one\n";
  {
    std::optional<LogFile> log;
    ASSERT_FALSE(LogFile::create(path.string(), log));
    ASSERT_TRUE(log);
    EXPECT_FALSE(log->write_line("test first"));
    EXPECT_EQ(contents(path), "test first\n");
    std::ofstream other_writer(path, std::ios::binary | std::ios::app);
    EXPECT_TRUE(other_writer.is_open());
    other_writer.close();

    std::error_code error;
    EXPECT_TRUE(fs::remove(path, error)) << error.message();
    EXPECT_FALSE(error) << error.message();
    // The run goes on writing what no one reads any more.
    EXPECT_FALSE(log->write_line("test second"));
  }
  EXPECT_FALSE(fs::exists(path));
}

TEST(LogFile, AFileThatCannotBeCreatedIsTheSystemsError) {
  const Scratch scratch;
  std::optional<LogFile> log;
  const std::error_code error =
      LogFile::create((scratch.path() / "missing" / "run.log").string(), log);
  EXPECT_EQ(error.category(), std::system_category());
  EXPECT_STREQ(io_error_kind_name(error.value()), "NotFound") << error.value();
  EXPECT_FALSE(log);
}

}  // namespace
}  // namespace runner
