// The golden suite seen from outside where only Windows can look.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/suites.hpp"
#include "tests/fake_tool/install.hpp"
#include "tests/platform/paths.hpp"
#include "tests/windows/process_gone.hpp"

namespace e2e {
namespace {

TEST(GoldenConsole, WithoutAStandardOutputTheRunIsAnError) {
  // No handle at all: the first write fails with ERROR_INVALID_HANDLE. The
  // system's message is not pinned (Wine's differs from Windows').
  const ProgramResult result =
      run_suite(Suite::Golden, {"--exact", "golden_setup"}, {}, OutputWiring::OutNone);
  EXPECT_EQ(result.exit_code, 101);
  EXPECT_EQ(result.err.rfind("error: io error when listing tests: Os { code: 6, kind: "
                             "Uncategorized, message: \"",
                             0),
            0u)
      << result.err;
}

TEST(GoldenConsole, FailFastLeavesNoToolOrHomeBehind) {
  // Setup's tool leaves a read-only file in its home and a process of its
  // own running; the list scenario fails once it does, and fail-fast ends
  // the run with setup still running.
  const TemporaryDirectory directory;
  const std::filesystem::path tmp = directory.path() / "tmp";
  std::filesystem::create_directory(tmp);
  const std::string ids = golden::platform::utf8_text(directory.path() / "ids");
  const std::filesystem::path program = directory.path() / "vesk.exe";
  fake_tool::install(program,
                     fake_tool::Behaviour()
                         .on("setup testid", fake_tool::Steps()
                                                 .touch("HOME", "locked")
                                                 .read_only("HOME", "locked")
                                                 .note(ids + ".home", "HOME")
                                                 .spawn(ids, "wait"))
                         .on("wait", fake_tool::Steps().sleep(60000))
                         .on("list", fake_tool::Steps().wait_for(ids).err("No vesks.\n").exit(3)));
  const ProgramResult result = run_suite(Suite::Golden,
                                         {"-Zunstable-options", "--fail-fast", "--test-threads",
                                          "2", "--exact", "golden_list_empty", "golden_setup"},
                                         {{"TEST_BOOTSTRAP", "1"},
                                          {"VESK_BINARY", golden::platform::utf8_text(program)},
                                          {"TMP", golden::platform::utf8_text(tmp)}});
  EXPECT_EQ(result.exit_code, 101);
  EXPECT_NE(result.out.find("test golden_list_empty ... FAILED"), std::string::npos) << result.out;
  // No home is left in the temporary directory, and neither the tool nor
  // the process it started runs on.
  EXPECT_TRUE(std::filesystem::is_empty(tmp));
  std::ifstream home_record(golden::platform::utf8_path(ids + ".home"));
  std::string home;
  std::getline(home_record, home);
  EXPECT_EQ(golden::platform::utf8_path(home).parent_path(), tmp) << home;
  std::ifstream listed(golden::platform::utf8_path(ids));
  DWORD tool = 0;
  DWORD started = 0;
  ASSERT_TRUE(listed >> tool >> started);
  EXPECT_TRUE(golden::testing::process_is_gone(tool)) << "process " << tool;
  EXPECT_TRUE(golden::testing::process_is_gone(started)) << "process " << started;
}

}  // namespace
}  // namespace e2e
