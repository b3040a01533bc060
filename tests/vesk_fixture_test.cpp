// The fixture's pieces, on every system; what needs POSIX is in
// vesk_fixture_posix_test.cpp. Fake tools are the fake tool program
// (tests/fake_tool), with a behaviour written by each test.
#include "tests/vesk_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "runner/platform/testing.hpp"
#include "runner/text_diff.hpp"
#include "tests/check_modes.hpp"
#include "tests/fake_tool/install.hpp"
#include "tests/platform/process.hpp"
#include "tests/test_support.hpp"

namespace golden {
namespace {

namespace fs = std::filesystem;
using fake_tool::Behaviour;
using fake_tool::Steps;
using test_aids::ScopedVariable;
using test_aids::ScratchDirectory;
using test_support::debug_form;
using test_support::display_form;
using test_support::FreshTmpdir;
using test_support::masked;
using test_support::OsError;
using test_support::read_file;
using test_support::stop_of;
using test_support::text_of;
using test_support::write_file;

// The tests check against the project's own golden files: the checks'
// modes stay off whatever the caller's environment says, so that no test
// re-records one.
const bool modes_off = [] {
  // The lambda runs while this file's globals are initialised, ahead of the tests, so the
  // variables are gone before a check could look at them.
  runner::platform::testing::remove_environment_variable("GOLDEN_VESK_BLESS");
  runner::platform::testing::remove_environment_variable("GOLDEN_VESK_DIFF");
  return true;
}();

const std::string kReplacement = "\xEF\xBF\xBD";

// The default tool's path in its forward-slash form.
const std::string kToolText =
    forward_slash(project_dir()) + "/target/debug/vesk" + golden::platform::executable_suffix();

// Gives the whole message of a stop caused by an unreadable number, so that the table below names
// just the reason. For "empty text" the message ends in "exit code not parsed: empty text".
std::string parse_failure(std::string_view reason) {
  return "a step that had to succeed returned an error: exit code not parsed: " +
         std::string(reason);
}

// --- golden files --------------------------------------------------------

struct ExitCodeCase {
  // Added to the failure output, since the cases share one loop and one file name.
  const char* label;
  std::string content;
  std::optional<std::int32_t> value;  // nullopt: the stop below
  // The complete expected message, left empty in the cases that have a value.
  std::string stop;
};

// Surrounding white space, Unicode's included, is dropped and one sign is allowed before the
// decimal digits. The text is judged from left to right and the first problem decides the message:
// "99999999999x" leaves the 32-bit range before the letter is reached, while "x99999999999"
// already fails at its first character.
TEST(ExpectedExitCode, ReadsTheFileAsSpecified) {
  const std::string empty = parse_failure("empty text");
  const std::string digit = parse_failure("invalid digit");
  const std::string above = parse_failure("number above the signed 32-bit range");
  const std::string below = parse_failure("number below the signed 32-bit range");
  const ExitCodeCase cases[] = {
      {"zero in spaces", " 0 ", 0, ""},
      {"zero, line feed", "0\n", 0, ""},
      {"zero, carriage return and line feed", "0\r\n", 0, ""},
      {"plus sign", "+0", 0, ""},
      {"minus one, line feed", "-1\n", -1, ""},
      {"every ASCII white space", "\t\n\v\f\r 42 \r\f\v\n\t", 42, ""},
      {"Unicode white space",
       "\xC2\xA0\xE3\x80\x80"
       "7\xE2\x80\xA8\xC2\x85\xE2\x80\x8A",
       7, ""},
      {"largest", "2147483647", 2147483647, ""},
      {"smallest", "-2147483648", -2147483647 - 1, ""},
      {"leading zeros", "007", 7, ""},
      {"empty", "", std::nullopt, empty},
      {"white space only", " \n\t\r\n", std::nullopt, empty},
      {"lone plus", "+", std::nullopt, digit},
      {"lone minus", "-\n", std::nullopt, digit},
      {"two signs", "+-1", std::nullopt, digit},
      {"decimal point", "1.0", std::nullopt, digit},
      {"hexadecimal prefix", "0x1", std::nullopt, digit},
      {"two numbers", "1 2", std::nullopt, digit},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "0",
       std::nullopt, digit},
      {"zero-width space is no white space",
       "\xE2\x80\x8B"
       "0",
       std::nullopt, digit},
      {"other script's digit", "\xD9\xA3", std::nullopt, digit},
      {"one above", "2147483648", std::nullopt, above},
      {"one below", "-2147483649", std::nullopt, below},
      {"far above, then a stray letter", "99999999999x", std::nullopt, above},
      {"stray letter, then far above", "x99999999999", std::nullopt, digit},
  };
  ScratchDirectory dir;
  for (const auto& c : cases) {
    const fs::path file = dir.path() / "case.exitcode";
    write_file(file, c.content);
    // Stays 0 when the reader stops, so a case that expects 0 also needs the check that there was
    // no stop.
    std::int32_t value = 0;
    const auto stop = stop_of([&] { value = read_exit_code_file(file); });
    if (c.value) {
      // The streamed text is evaluated only when the expectation fails, which is when there is a
      // stop to take the message from.
      EXPECT_FALSE(stop) << c.label << ": " << stop->message;
      EXPECT_EQ(value, *c.value) << c.label;
    } else {
      ASSERT_TRUE(stop) << c.label;
      EXPECT_EQ(stop->message, c.stop) << c.label;
      // The stop carries the place of the call in this test, not a place inside the fixture, so a
      // failure points at the test that asked for the file.
      EXPECT_EQ(stop->file, "tests/vesk_fixture_test.cpp") << c.label;
    }
  }
}

TEST(ExpectedExitCode, BadFilesFailToRead) {
  ScratchDirectory dir;
  const fs::path missing = dir.path() / "missing.exitcode";
  const fs::path directory = dir.path() / "directory.exitcode";
  const fs::path garbled = dir.path() / "garbled.exitcode";
  fs::create_directory(directory);
  // The byte 0xFF cannot occur in UTF-8. The file therefore fails while being read, and the
  // message speaks of the encoding, not of an invalid digit.
  write_file(garbled, "0\xFF\n");
  // Opening or reading a directory fails differently by system: the first three values are the
  // POSIX code, kind and text, the last two the Windows code and kind.
  const OsError is_a_directory = {21, "IsADirectory", "Is a directory", 5, "PermissionDenied"};
  const struct {
    fs::path file;
    std::string message;
  } cases[] = {
      {missing,
       "Failed to read " + text_of(missing) + ": " + display_form(test_support::kNoSuchFile)},
      {directory, "Failed to read " + text_of(directory) + ": " + display_form(is_a_directory)},
      {garbled, "Failed to read " + text_of(garbled) + ": stream did not contain valid UTF-8"},
  };
  for (const auto& c : cases) {
    const auto stop = stop_of([&] { read_exit_code_file(c.file); });
    ASSERT_TRUE(stop) << c.file;
    EXPECT_EQ(masked(stop->message), c.message);
  }
}

TEST(ExpectedExitCode, ReadsTheProjectsGoldenFiles) {
  EXPECT_EQ(golden_dir(), project_dir() / "tests" / "golden" / "vesk");
  // The argument is a case name, which is looked up as a file with the ending .exitcode in the
  // golden directory. These two values come from the project's real files, so changing those files
  // means changing this test.
  EXPECT_EQ(expected_exit_code("setup"), 0);
  EXPECT_EQ(expected_exit_code("unknown_cmd"), 2);
  const auto stop = stop_of([] { expected_exit_code("no_such_case"); });
  ASSERT_TRUE(stop);
  EXPECT_EQ(masked(stop->message), "Failed to read " +
                                       text_of(golden_dir() / "no_such_case.exitcode") + ": " +
                                       display_form(test_support::kNoSuchFile));
}

TEST(ExpectedStdout, ReadsBytesUnchangedOrFails) {
  EXPECT_EQ(expected_stdout("list_empty"), read_file(golden_dir() / "list_empty.stdout"));
  ScratchDirectory dir;
  // A carriage return, a bare line feed and a byte that is not UTF-8 must all survive. Reading in
  // text mode or decoding the content would alter them, unlike exit code files, which have to be
  // valid UTF-8.
  const std::string bytes = "a\r\nb\n\xFF";
  write_file(dir.path() / "raw.stdout", bytes);
  EXPECT_EQ(read_golden_file(dir.path() / "raw.stdout"), bytes);
  // The case "setup" has a golden exit code but no golden output. The missing file stops the test
  // instead of counting as empty output.
  const auto stop = stop_of([] { expected_stdout("setup"); });
  ASSERT_TRUE(stop);
  EXPECT_EQ(masked(stop->message), "Failed to read " + text_of(golden_dir() / "setup.stdout") +
                                       ": " + display_form(test_support::kNoSuchFile));
}

// --- paths and texts ------------------------------------------------------

TEST(Paths, DefaultToolPathAndForwardSlashForm) {
  EXPECT_EQ(default_tool_path(),
            test_support::program_path(project_dir() / "target" / "debug", "vesk"));
  EXPECT_TRUE(project_dir().is_absolute());
  EXPECT_EQ(forward_slash(default_tool_path()), kToolText);
  // Backslashes are turned on POSIX systems too, as this test expects the same result wherever it
  // runs.
  EXPECT_EQ(forward_slash("C:\\Users\\x\\vesk.exe"), "C:/Users/x/vesk.exe");
  EXPECT_EQ(forward_slash("/already/forward"), "/already/forward");
}

TEST(SettingsText, ExactForOrdinaryPathsEscapedOtherwise) {
  EXPECT_EQ(
      settings_text("/p/target/debug/vesk"),
      R"({"env":{"VESK":"/p/target/debug/vesk","LIVE":"/p/target/debug/vesk live"},"hooks":{}})");
  // Quotes and backslashes are escaped for JSON, but backslashes are not turned into forward
  // slashes here. A caller that wants the forward-slash form has to pass the path through
  // forward_slash first.
  EXPECT_EQ(settings_text("/a \"b\"/c\\d"),
            R"({"env":{"VESK":"/a \"b\"/c\\d","LIVE":"/a \"b\"/c\\d live"},"hooks":{}})");
  // Control characters as JSON needs them, as the reports write them.
  EXPECT_EQ(settings_text("/t\tx\x7f\xC3\xA9"),
            "{\"env\":{\"VESK\":\"/t\\tx\\u007f\xC3\xA9\",\"LIVE\":\"/t\\tx\\u007f\xC3\xA9 live\"},"
            "\"hooks\":{}}");
}

TEST(PipelineScript, ExactForOrdinaryPathsQuotedOtherwise) {
  // The message is put in single quotes even when it is one plain word, as "msg" shows below. The
  // tool's path stays bare as long as it consists of characters that the shell takes literally.
  EXPECT_EQ(pipeline_script("/p/target/debug/vesk", "hello world", "recvr", "senderid"),
            "echo 'hello world' | /p/target/debug/vesk deliver recvr senderid");
  EXPECT_EQ(pipeline_script("C:/a-b/c_d.e,f:g+h=i@j%k/vesk.exe", "msg", "nosuchid", "fromid"),
            "echo 'msg' | C:/a-b/c_d.e,f:g+h=i@j%k/vesk.exe deliver nosuchid fromid");
  EXPECT_EQ(pipeline_script("/my dir/vesk", "msg", "t", "s"),
            "echo 'msg' | '/my dir/vesk' deliver t s");
  // Inside single quotes the shell gives no character a special meaning, except that a single
  // quote ends them. Such a quote is therefore written as '\'': close the quotes, add an escaped
  // quote, open them again.
  EXPECT_EQ(shell_word("/it's/$(rm -rf x)`;&|*?~<>"), R"('/it'\''s/$(rm -rf x)`;&|*?~<>')");
  // Without the quotes an empty word would vanish from the command line and the arguments after it
  // would move up by one.
  EXPECT_EQ(shell_word(""), "''");
  EXPECT_EQ(shell_word("/caf\xC3\xA9"), "'/caf\xC3\xA9'");
}

// --- isolated home --------------------------------------------------------

TEST(IsolatedHome, HoldsOnlyTheSettingsAndGoesAway) {
  // Has to exist before the home is made, because the home is created directly below the temporary
  // directory in force at that moment.
  FreshTmpdir tmp;
  fs::path where;
  {
    const IsolatedHome home = isolated_home();
    where = home.path();
    EXPECT_EQ(where.parent_path(), tmp.path());
    std::vector<std::string> entries;
    // The walk reports directories as well as files, hence the separate entry for .claude. The
    // generic form gives forward slashes on Windows too, and the sort below is needed because the
    // order of iteration is unspecified.
    for (const auto& entry : fs::recursive_directory_iterator(where)) {
      entries.push_back(fs::relative(entry.path(), where).generic_string());
    }
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{".claude", ".claude/settings.json"}));
    // The settings name the default tool, in forward-slash form, in both variables; LIVE has "
    // live" after the path.
    EXPECT_EQ(
        read_file(where / ".claude" / "settings.json"),
        R"({"env":{"VESK":")" + kToolText + R"(","LIVE":")" + kToolText + R"( live"},"hooks":{}})");
    // What the tool leaves goes too.
    write_file(where / ".kiv" / "veskery" / "x" / "deep" / "inbox", "message");
  }
  EXPECT_FALSE(fs::exists(where));
  EXPECT_EQ(tmp.leftovers(), "");
}

TEST(IsolatedHome, EachHomeIsNew) {
  FreshTmpdir tmp;
  // Both homes are alive at the same time, so the second cannot simply take over a path that the
  // first has given up.
  const IsolatedHome first = isolated_home();
  const IsolatedHome second = isolated_home();
  EXPECT_NE(first.path(), second.path());
}

TEST(IsolatedHome, MovedHomeIsRemovedOnce) {
  FreshTmpdir tmp;
  {
    IsolatedHome home = isolated_home();
    // Both objects are destroyed at the end of the block, the new one first. It owns the directory
    // and removes it, so the emptied one must have nothing left to remove.
    IsolatedHome moved = std::move(home);
    EXPECT_TRUE(fs::exists(moved.path() / ".claude" / "settings.json"));
  }
  EXPECT_EQ(tmp.leftovers(), "");
}

TEST(IsolatedHome, UnusableTemporaryDirectoryStops) {
  ScratchDirectory dir;
  write_file(dir.path() / "plain-file", "");
  // A path that runs through a plain file gives ENOTDIR on POSIX, while Windows reports that the
  // path was not found. The fields are in the same order as for the directory error above.
  const OsError not_a_directory = {20, "NotADirectory", "Not a directory", 3, "NotFound"};
  const struct {
    fs::path tmpdir;
    std::string detail;
  } cases[] = {
      {dir.path() / "missing", debug_form(test_support::kNoSuchDirectory)},
      {dir.path() / "plain-file", debug_form(not_a_directory)},
  };
  for (const auto& c : cases) {
    // Replaces the temporary directory for one turn of the loop; the variable's name depends on
    // the system.
    ScopedVariable env(test_support::temp_dir_variable(), text_of(c.tmpdir));
    const auto stop = stop_of([] { isolated_home(); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(masked(stop->message), "a step that had to succeed returned an error: " + c.detail);
  }
}

// --- commands -------------------------------------------------------------

std::string value_of(const Command& command, const std::string& name) {
  // The last entry of that name wins, and a missing variable gives the same empty text as an empty
  // one. Tests that must tell these apart also compare variable_names.
  std::string found;
  for (const auto& [variable, value] : command.request().added_env) {
    if (variable == name) found = value;
  }
  return found;
}

// Keeps order and repetitions, so comparing the result with kFixtureVariables also catches a
// variable that is added twice or in another place.
std::vector<std::string> variable_names(const Command& command) {
  std::vector<std::string> names;
  for (const auto& entry : command.request().added_env) names.push_back(entry.first);
  return names;
}

// The order matters: it is compared with the order in which a command adds its variables, and the
// child's environment test appends its expected entries in the same order.
const std::vector<std::string> kFixtureVariables = {"HOME", "USERPROFILE", "KIV_HOME", "VESK",
                                                    "LIVE"};

TEST(ToolCommand, RunsTheDefaultToolWithTheFixtureVariables) {
  FreshTmpdir tmp;
  // The caller's environment may name another tool, which would replace the default one tested
  // here.
  ScopedVariable unset("VESK_BINARY", std::nullopt);
  const IsolatedHome home = isolated_home();
  const Command command = tool_command(home);
  // The program keeps the path's native form, while VESK and LIVE carry the forward-slash form.
  EXPECT_EQ(command.request().program, text_of(default_tool_path()));
  EXPECT_TRUE(command.request().args.empty());
  EXPECT_EQ(variable_names(command), kFixtureVariables);
  EXPECT_EQ(value_of(command, "HOME"), text_of(home.path()));
  EXPECT_EQ(value_of(command, "USERPROFILE"), text_of(home.path()));
  EXPECT_EQ(value_of(command, "KIV_HOME"), text_of(home.path() / ".kiv"));
  EXPECT_EQ(value_of(command, "VESK"), kToolText);
  EXPECT_EQ(value_of(command, "LIVE"), kToolText + " live");
}

TEST(ToolCommand, ReadsVeskBinaryAnewEachTime) {
  FreshTmpdir tmp;
  // One home serves all the cases, which shows that the variable is read when the command is made
  // and not when the home is.
  const IsolatedHome home = isolated_home();
  const std::string fallback = text_of(default_tool_path());
  const struct {
    std::optional<std::string> value;
    std::string program;
  } cases[] = {
      {"/opt/other/vesk", "/opt/other/vesk"}, {"relative/vesk", "relative/vesk"},
      {" /untrimmed ", " /untrimmed "},       {"", ""},
      {"/not\xFFunicode", fallback},          {std::nullopt, fallback},
  };
  // The value is taken as it stands: spaces are kept, and an empty value counts as set, so it
  // gives an empty program name. The default tool is used when the variable is unset or its value
  // is not valid Unicode.
  for (const auto& c : cases) {
    ScopedVariable env("VESK_BINARY", c.value);
    const Command command = tool_command(home);
    EXPECT_EQ(command.request().program, c.program);
    EXPECT_EQ(value_of(command, "VESK"), forward_slash(c.program));
    EXPECT_EQ(value_of(command, "LIVE"), forward_slash(c.program) + " live");
  }
}

TEST(ToolCommand, ChildSeesExactlyTheInheritedEnvironmentWithTheFixtureVariables) {
  FreshTmpdir tmp;
  ScratchDirectory tools;
  const fs::path program = test_support::program_path(tools.path(), "env");
  fake_tool::install(program, Behaviour().always(Steps().environment("")));
  ScopedVariable tool("VESK_BINARY", text_of(program));
  // Inherited values of the same names are replaced, not duplicated.
  ScopedVariable stale_home("KIV_HOME", "/stale/kiv");
  // KIV_HOME and LIVE now exist in the environment the child inherits, so an entry added beside
  // the old one instead of replacing it would show up as a duplicate.
  ScopedVariable stale_live("LIVE", "stale");
  const IsolatedHome home = isolated_home();
  const CommandResult result = run(tool_command(home), "cannot run the fake tool");
  ASSERT_EQ(result.exit_code, 0) << result.stderr_bytes;

  // Built as the inherited entries without the fixture's names, in their order, followed by the
  // fixture's five variables. Dropping the names first removes the stale values set above.
  std::vector<std::string> expected;
  for (const std::string& entry : test_support::environment_entries()) {
    const std::string name = entry.substr(0, entry.find('='));
    if (std::find(kFixtureVariables.begin(), kFixtureVariables.end(), name) ==
        kFixtureVariables.end()) {
      expected.push_back(entry);
    }
  }
  const std::string tool_text = forward_slash(program);
  expected.push_back("HOME=" + text_of(home.path()));
  expected.push_back("USERPROFILE=" + text_of(home.path()));
  expected.push_back("KIV_HOME=" + text_of(home.path() / ".kiv"));
  expected.push_back("VESK=" + tool_text);
  expected.push_back("LIVE=" + tool_text + " live");

  std::vector<std::string> seen;
  // The child's entries are separated by their closing NUL bytes, as a value may contain line
  // feeds. For "A=1\0B=2\0" the first entry is bytes 0 to 2, the second starts at 4, and the loop
  // ends when start reaches the size, 8.
  for (std::size_t start = 0; start < result.stdout_bytes.size();) {
    const std::size_t end = result.stdout_bytes.find('\0', start);
    seen.push_back(result.stdout_bytes.substr(start, end - start));
    start = end + 1;
  }
  // In their order, but for those the system itself sets in each process;
  // and every one of them, once.
  const auto in_order = [](std::vector<std::string> entries) {
    // Takes its list by value, so the full lists remain for the sorted comparison that follows.
    std::erase_if(entries, [](const std::string& entry) {
      return test_support::set_by_the_system(entry.substr(0, entry.find('=')));
    });
    return entries;
  };
  const auto lines = [](const std::vector<std::string>& entries) {
    std::string text;
    for (const std::string& entry : entries) text += entry + "\n";
    return text;
  };
  // The unified diff, with one entry to a line, shows the few entries that differ, where the plain
  // output would print two whole environments.
  EXPECT_EQ(in_order(seen), in_order(expected)) << runner::text_diff::unified_diff(
      lines(in_order(expected)), lines(in_order(seen)), "expected", "seen");
  // Sorting sets order aside and brings back the entries left out above. Repeated entries still
  // count, so a variable seen twice makes the lists differ.
  std::sort(seen.begin(), seen.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(seen, expected);
}

TEST(PipelineCommand, RunsBashWithTheDefaultToolWhateverVeskBinarySays) {
  FreshTmpdir tmp;
  ScopedVariable tool("VESK_BINARY", "/elsewhere/vesk");
  const IsolatedHome home = isolated_home();
  const Command command = pipeline_command(home, "hello world", "recvr", "senderid");
  EXPECT_EQ(command.request().program, "bash");
  // The script is a single argument after -c, so bash and not the fixture splits it into words.
  // The path goes through shell_word because the project may lie in a directory whose name needs
  // quotes.
  EXPECT_EQ(command.request().args,
            (std::vector<std::string>{"-c", "echo 'hello world' | " + shell_word(kToolText) +
                                                " deliver recvr senderid"}));
  EXPECT_EQ(variable_names(command), kFixtureVariables);
  EXPECT_EQ(value_of(command, "KIV_HOME"), text_of(home.path() / ".kiv"));
  EXPECT_EQ(value_of(command, "VESK"), kToolText);
  EXPECT_EQ(value_of(command, "LIVE"), kToolText + " live");
}

// --- running --------------------------------------------------------------

class RunTest : public ::testing::Test {
 protected:
  // The fake tool with this behaviour at a path of its own, run through
  // VESK_BINARY.
  CommandResult run_fake(const Behaviour& behaviour,
                         std::initializer_list<std::string_view> args = {}) {
    // The tool is installed first and VESK_BINARY is set next, because tool_command reads the
    // variable when it builds the command. The home and the variable last until run has returned,
    // and the result holds the output itself, so it can be examined afterwards.
    const fs::path program = test_support::program_path(tools_.path(), "fake");
    fake_tool::install(program, behaviour);
    ScopedVariable tool("VESK_BINARY", text_of(program));
    const IsolatedHome home = isolated_home();
    return run(tool_command(home).args(args), "fake failed");
  }

  ScratchDirectory tools_;  // made before the temporary directory moves
  FreshTmpdir tmp_;
};

TEST_F(RunTest, PassesArgumentsAndGivesAnEmptyStandardInput) {
  // The fake tool writes a "|" after each argument, so the empty second argument shows as two bars
  // in a row. Nothing follows "in:", because standard input is at its end from the start.
  const CommandResult result = run_fake(
      Behaviour().always(Steps().args("", "|").out("in:").stdin_bytes().err("err").exit(7)),
      {"a b", "", "'q'", "--all"});
  // A child that ends with a code other than zero is an ordinary result; run stops only in the
  // case where the tool cannot be started, tested further down.
  EXPECT_EQ(result.exit_code, 7);
  EXPECT_EQ(result.stdout_bytes, "a b||'q'|--all|in:");
  EXPECT_EQ(result.stderr_bytes, "err");
}

TEST_F(RunTest, ChildThatCrashesGivesTheSystemsCode) {
  const CommandResult result = run_fake(Behaviour().always(Steps().crash()));
  // How a crash appears as an exit code differs between systems, so the expected number comes from
  // the test support.
  EXPECT_EQ(result.exit_code, test_support::crash_exit_code());
}

TEST_F(RunTest, ChildFloodingBothOutputsIsDrainedFully) {
  // 64 KiB pipes: each chunk blocks the child until it is read, alternately
  // on each output, so reading one before the other would never finish.
  const CommandResult result = run_fake(Behaviour().always(Steps().flood(40, 100000)));
  // The child writes 40 chunks of 100000 bytes to each output, which makes the 4000000 bytes
  // expected of both. The content is NUL bytes throughout, so the search below must find no other
  // byte.
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.stdout_bytes.size(), 4000000u);
  EXPECT_EQ(result.stderr_bytes.size(), 4000000u);
  EXPECT_EQ(result.stdout_bytes.find_first_not_of('\0'), std::string::npos);
}

TEST_F(RunTest, ToolThatCannotStartStopsWithTheStartMessage) {
  // A directory and a file that may not be run: vesk_fixture_posix_test.cpp.
  const IsolatedHome home = isolated_home();
  // The empty name matters because tool_command passes it on instead of using the default tool; it
  // has to fail with the same message as a path that does not exist.
  for (const std::string& tool : {text_of(tools_.path() / "missing"), std::string()}) {
    ScopedVariable variable("VESK_BINARY", tool);
    const auto stop =
        stop_of([&] { run(tool_command(home).arg("list"), "failed to run vesk.sh list"); });
    ASSERT_TRUE(stop) << tool;
    EXPECT_EQ(masked(stop->message),
              "failed to run vesk.sh list: " + debug_form(test_support::kNoSuchFile))
        << tool;
    EXPECT_EQ(stop->file, "tests/vesk_fixture_test.cpp");
    // A command whose result is of no interest ignores the failure too.
    EXPECT_FALSE(stop_of([&] { run_ignoring_result(tool_command(home).arg("stop")); }));
  }
}

TEST_F(RunTest, RunsTheStandIn) {
  // This test needs the program at the default path to be built, as no fake tool takes its place.
  ScopedVariable unset("VESK_BINARY", std::nullopt);
  const IsolatedHome home = isolated_home();
  const CommandResult result = run(tool_command(home).arg("list"), "list failed");
  EXPECT_EQ(result.exit_code, 0);
  // The notice about an empty list goes to standard error, which fits the empty golden output of
  // list_empty.
  EXPECT_EQ(stderr_text(result), "No vesks.\n");
}

// --- checks ---------------------------------------------------------------

CommandResult result_of(int exit_code, std::string out, std::string err) {
  // Makes a result without starting a process, so the checks can be tested on exact codes and
  // bytes.
  return CommandResult{exit_code, std::move(out), std::move(err)};
}

TEST(Checks, ExitCodeCheckNamesTheCaseAndBothCodes) {
  EXPECT_FALSE(stop_of([] { check_exit_code(result_of(0, "", ""), "setup"); }));
  // Holds the line of the check itself, so the next statement must stay directly below and on one
  // line. Anything put between the two, even a comment, makes the comparison of lines fail.
  const std::uint32_t line = __LINE__ + 1;
  const auto stop = stop_of([] { check_exit_code(result_of(-1, "", ""), "setup"); });
  ASSERT_TRUE(stop);
  EXPECT_EQ(
      stop->message,
      "assertion `left == right` failed: exit code mismatch for setup\n  left: -1\n right: 0");
  EXPECT_EQ(stop->file, "tests/vesk_fixture_test.cpp");
  EXPECT_EQ(stop->line, line);
}

TEST(Checks, StdoutCheckComparesBytesExactly) {
  const std::string golden = expected_stdout("list_empty");
  CommandResult same = result_of(0, golden, "");
  EXPECT_FALSE(stop_of([&] { check_stdout(same, "list_empty"); }));
  // The golden text comes first and the extra bytes after it, so a check that compared just the
  // beginning would wrongly pass.
  CommandResult longer = result_of(0, golden + "ok\n", "");
  const auto stop = stop_of([&] { check_stdout(longer, "list_empty"); });
  ASSERT_TRUE(stop);
  ASSERT_EQ(golden, "") << "the messages below assume the stand-in lists nothing";
  // The output is listed as decimal bytes, with the child's on the left: "ok\n" is 111, 107 and
  // 10. The golden file is on the right, and an empty one gives [].
  EXPECT_EQ(stop->message, "assertion `left == right` failed\n  left: [111, 107, 10]\n right: []");
}

// The message is built where the output lay: every width of byte, and wide
// bytes before narrow ones and after them, must still come out whole.
TEST(Checks, StdoutCheckWritesBytesOfEveryWidthInDecimal) {
  // A plain second way to write the list, to compare with the check's own. The cast keeps 0xFF at
  // 255 where char is signed, and a list longer than its opening bracket already holds a number,
  // so a comma is due.
  const auto list_of = [](std::string_view bytes) {
    std::string list = "[";
    for (const char c : bytes) {
      if (list.size() > 1) list += ", ";
      list += std::to_string(static_cast<unsigned char>(c));
    }
    return list + "]";
  };
  std::string every_byte;
  for (int byte = 0; byte < 256; ++byte) every_byte += static_cast<char>(byte);
  // Each 0xFF grows from one byte to the five characters "255, ", but a NUL only to the three of
  // "0, ". The two orders put the faster growth at opposite ends of the text.
  const std::string wide(3000, '\xFF');
  const std::string narrow(3000, '\0');
  // The length is given because the text starts with a NUL byte, which would otherwise end it at
  // once.
  const std::string cases[] = {std::string("\0\t\n\x63\x64\xFF", 6),
                               std::string(1, '\0'),
                               "\xFF",
                               every_byte + every_byte,
                               wide + narrow,
                               narrow + wide};
  for (const std::string& bytes : cases) {
    // A fresh copy for every case: the check may write over the output it is given, so the
    // expected list is made from the untouched bytes.
    CommandResult result = result_of(0, bytes, "");
    const auto stop = stop_of([&] { check_stdout(result, "list_empty"); });
    ASSERT_TRUE(stop) << list_of(bytes);
    EXPECT_EQ(stop->message,
              "assertion `left == right` failed\n  left: " + list_of(bytes) + "\n right: []")
        << list_of(bytes);
  }
}

TEST(Checks, StderrCheckDecodesLossilyAndQuotesItWhole) {
  // 0xC3 opens a two-byte sequence, but "(" cannot continue it, so one replacement appears and the
  // bracket stays. The last two bytes begin a four-byte sequence that is cut off, and together
  // they give one replacement.
  const CommandResult result = result_of(0, "", "bad \xC3(\nREADY:testid\n\xF0\x9F");
  // The search respects upper and lower case: this text is found, while "ready:testid" below is
  // not. The message plays no part when the text is found.
  EXPECT_FALSE(stop_of([&] { check_stderr(result, "READY:testid", "unused"); }));
  const auto stop = stop_of(
      [&] { check_stderr(result, "ready:testid", "setup stderr should contain 'ready:testid'"); });
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->message, "setup stderr should contain 'ready:testid', got: bad " + kReplacement +
                               "(\nREADY:testid\n" + kReplacement);
  EXPECT_EQ(stderr_text(result_of(0, "", "")), "");
}

// --- check modes ------------------------------------------------------------

TEST(CheckModes, AVariableSwitchesAModeOnUnlessUnsetEmptyOrZero) {
  ASSERT_TRUE(modes_off);
  const struct {
    std::optional<std::string> value;
    // Only the exact text "0" and the empty text switch a mode off; "00" counts as on, and so does
    // a byte that is not valid UTF-8.
    bool on;
  } cases[] = {{std::nullopt, false}, {"", false},  {"0", false},  {"1", true},
               {"yes", true},         {"00", true}, {"\xff", true}};
  for (const auto& c : cases) {
    // A name of its own keeps this test from switching on a real mode.
    ScopedVariable env("GOLDEN_VESK_TEST_SWITCH", c.value);
    EXPECT_EQ(switched_on("GOLDEN_VESK_TEST_SWITCH"), c.on) << c.value.value_or("(unset)");
  }
}

TEST(CheckModes, BlessRefusesWhereCiIsSetToAnything) {
  ScopedVariable bless("GOLDEN_VESK_BLESS", "1");
  // Unlike a mode's switch, CI counts as set even when its value is empty or not valid UTF-8.
  for (const std::string ci : {"", "1", "\xff"}) {
    ScopedVariable env("CI", ci);
    const auto stop = stop_of([] { refuse_bless_in_ci(); });
    ASSERT_TRUE(stop) << ci;
    EXPECT_EQ(stop->message, bless_refused_message()) << ci;
  }
}

}  // namespace
}  // namespace golden
