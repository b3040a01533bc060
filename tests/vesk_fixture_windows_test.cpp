// The fixture's Windows forms, under Wine: the tool path with its "exe",
// backslashes in the home variables and the forward-slash form (drive
// included) in VESK, LIVE and settings.json, 32-bit exit codes, and a home
// that the tool leaves read-only entries in still goes whole. The fake tool
// (tests/fake_tool) stands in for the tool.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "runner/platform/testing.hpp"
#include "runner/runner.hpp"
#include "test_aids/scoped_variable.hpp"
#include "tests/fake_tool/install.hpp"
#include "tests/platform/paths.hpp"
#include "tests/platform/temp_dir.hpp"
#include "tests/vesk_fixture.hpp"

namespace golden {
namespace {

namespace fs = std::filesystem;
using golden::platform::utf8_text;
using test_aids::ScopedVariable;

// Looks only at the variables the command adds, not at what the child inherits, and matches the
// name with exact case. A name that was not added gives "<absent>", so the caller's EXPECT_EQ
// fails with a readable value.
std::string value_of(const Command& command, const std::string& name) {
  for (const auto& [variable, value] : command.request().added_env) {
    if (variable == name) return value;
  }
  return "<absent>";
}

// Turns a stop into text to compare. Only runner::TestFailure is caught, so another exception
// still fails the test as itself, and a body that returns normally gives "<no stop>", which
// matches no expected message.
std::string stop_message(const std::function<void()>& body) {
  try {
    body();
  } catch (const runner::TestFailure& stop) {
    return stop.message();
  }
  return "<no stop>";
}

TEST(WindowsFixture, DefaultToolPathIsTheExeUnderTheProjectWithBackslashes) {
  const std::string tool = utf8_text(default_tool_path());
  EXPECT_TRUE(project_dir().is_absolute()) << utf8_text(project_dir());
  EXPECT_TRUE(tool.ends_with("\\target\\debug\\vesk.exe")) << tool;
  EXPECT_EQ(tool.find('/'), std::string::npos) << tool;
  // Skips the drive letter, whichever it is: "C:/work" gives ":/".
  EXPECT_EQ(forward_slash(default_tool_path()).substr(1, 2), ":/");
  EXPECT_TRUE(forward_slash(default_tool_path()).ends_with("/target/debug/vesk.exe"));
}

TEST(WindowsFixture, HomeVariablesKeepBackslashesAndVeskTheForwardSlashForm) {
  // The expectations are built from default_tool_path(), so a VESK_BINARY inherited from whoever
  // runs the suite would break them.
  const ScopedVariable unset("VESK_BINARY", std::nullopt);
  const IsolatedHome home = isolated_home();
  const std::string home_text = utf8_text(home.path());
  const Command command = tool_command(home);
  const std::string tool = forward_slash(default_tool_path());
  EXPECT_EQ(command.request().program, utf8_text(default_tool_path()));
  EXPECT_EQ(value_of(command, "HOME"), home_text);
  EXPECT_EQ(value_of(command, "USERPROFILE"), home_text);
  EXPECT_EQ(value_of(command, "KIV_HOME"), home_text + "\\.kiv");
  EXPECT_EQ(value_of(command, "VESK"), tool);
  EXPECT_EQ(value_of(command, "LIVE"), tool + " live");
  EXPECT_EQ(home_text.find('/'), std::string::npos) << home_text;
  // Binary mode keeps line endings as they are on disk; text mode would turn CR LF into LF and
  // hide a difference from settings_text.
  std::ifstream settings(home.path() / ".claude" / "settings.json", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(settings),
                         std::istreambuf_iterator<char>()};
  EXPECT_EQ(text, settings_text(tool));
  // This rules out JSON escapes such as \" as well as backslashes in paths.
  EXPECT_EQ(text.find('\\'), std::string::npos) << text;
}

TEST(WindowsFixture, PipelineRunsBashWithTheForwardSlashTool) {
  const IsolatedHome home = isolated_home();
  const Command command = pipeline_command(home, "msg", "nosuchid", "fromid");
  EXPECT_EQ(command.request().program, "bash");
  // Outside quotes bash takes a backslash as an escape and drops it, so the tool's path has to
  // reach the script with forward slashes.
  EXPECT_EQ(command.request().args.at(1), "echo 'msg' | " +
                                              shell_word(forward_slash(default_tool_path())) +
                                              " deliver nosuchid fromid");
}

TEST(WindowsFixture, AnyThirtyTwoBitExitCodeComparesAsSigned) {
  std::string tools;
  // A true result means failure, and nothing below can work without the directory, hence ASSERT.
  ASSERT_FALSE(golden::platform::make_temp_dir("fixture-test-", tools));
  const fs::path program = golden::platform::utf8_path(tools) / "fake.exe";
  fake_tool::install(program, fake_tool::Behaviour().always(fake_tool::Steps().exit("0xC0000005")));
  const ScopedVariable tool("VESK_BINARY", utf8_text(program));
  const IsolatedHome home = isolated_home();
  const CommandResult result = run(tool_command(home), "fake tool");
  // The exit code is already held in result, so the fake tool can go before the checks.
  golden::platform::remove_tree(tools);
  // 0xC0000005 is 3221225477 unsigned; less 4294967296 that is -1073741819, the same 32 bits read
  // as signed.
  EXPECT_EQ(result.exit_code, -1073741819);
  // The exit-code check shows it so.
  EXPECT_EQ(stop_message([&] { check_exit_code(result, "list_empty"); }),
            "assertion `left == right` failed: exit code mismatch for list_empty\n"
            "  left: -1073741819\n right: 0");
}

TEST(WindowsFixture, AToolThatCannotStartStopsWithTheStartMessage) {
  // The directories are missing as well as the file, so the start fails with ERROR_PATH_NOT_FOUND
  // (3), the code in the expected message, and not ERROR_FILE_NOT_FOUND (2).
  const ScopedVariable tool("VESK_BINARY", std::string("Z:\\no\\such\\vesk.exe"));
  const IsolatedHome home = isolated_home();
  // The system's message is not pinned (Wine's differs from Windows'): it is
  // what the system says, whole.
  const std::string message =
      stop_message([&] { run(tool_command(home).arg("list"), "failed to run vesk.sh list"); });
  EXPECT_EQ(message, "failed to run vesk.sh list: Os { code: 3, kind: NotFound, message: \"" +
                         runner::platform::testing::message_of_the_system(ERROR_PATH_NOT_FOUND) +
                         "\" }");
}

TEST(WindowsFixture, AVeskBinaryThatIsNotTextCountsAsUnset) {
  // The C library's copy of the environment would read it as text, with
  // U+FFFD for the unpaired surrogate.
  const ScopedVariable unset("VESK_BINARY", std::nullopt);
  // Comes after the scoped variable, which would otherwise overwrite this value with "unset" and
  // leave the test checking the plain default.
  runner::platform::testing::set_environment_variable_not_text("VESK_BINARY");
  const IsolatedHome home = isolated_home();
  const Command command = tool_command(home);
  EXPECT_EQ(command.request().program, utf8_text(default_tool_path()));
  EXPECT_EQ(value_of(command, "VESK"), forward_slash(default_tool_path()));
}

TEST(WindowsFixture, AHomeWithReadOnlyEntriesGoesWhole) {
  // Declared outside the block so that the path outlives the home, whose destructor runs at the
  // inner closing brace.
  fs::path where;
  {
    const IsolatedHome home = isolated_home();
    where = home.path();
    const fs::path inbox = where / ".kiv" / "veskery" / "x" / "inbox";
    fs::create_directories(inbox.parent_path());
    // The temporary stream closes at the end of this statement, so the message is written before
    // the file becomes read-only.
    std::ofstream(inbox) << "message";
    // Covers a file, the directory that holds it and a file that isolated_home() wrote itself.
    // Windows refuses to delete a file while it has the read-only attribute, so removal has to
    // deal with the attribute first.
    for (const fs::path& entry :
         {inbox, inbox.parent_path(), where / ".claude" / "settings.json"}) {
      ::SetFileAttributesW(entry.c_str(), FILE_ATTRIBUTE_READONLY);
    }
  }
  EXPECT_FALSE(fs::exists(where));
}

}  // namespace
}  // namespace golden
