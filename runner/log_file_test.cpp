#include "runner/log_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "runner/files_testing.hpp"
#include "runner/io_error.hpp"
#include "test_aids/scratch_directory.hpp"

namespace runner {
namespace {

namespace fs = std::filesystem;
using test_aids::ScratchDirectory;
using testing::contents;

// Opened a second time, as another process would: the system's sharing
// rules do not tell the processes apart.
TEST(LogFile, OthersMayReadWriteAndDeleteItWhileTheRunWritesIt) {
  const ScratchDirectory scratch;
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
  const ScratchDirectory scratch;
  std::optional<LogFile> log;
  const std::error_code error =
      LogFile::create((scratch.path() / "missing" / "run.log").string(), log);
  EXPECT_EQ(error.category(), std::system_category());
  EXPECT_STREQ(io_error_kind_name(error.value()), "NotFound") << error.value();
  EXPECT_FALSE(log);
}

}  // namespace
}  // namespace runner
