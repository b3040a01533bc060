// The nine scenarios run against a sandbox project directory that each test
// fills with golden files and a fake tool at the default tool path (see
// scenario_sandbox.hpp); and the registration table checked against the
// scenarios' source. Bless and diff modes: check_modes_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/fake_tool/install.hpp"
#include "tests/golden_table.hpp"
#include "tests/platform/paths.hpp"
#include "tests/scenario_sandbox.hpp"
#include "tests/test_support.hpp"
#include "tests/vesk_fixture.hpp"

namespace golden::sandbox {
namespace {

namespace fs = std::filesystem;
using fake_tool::Behaviour;
using fake_tool::Steps;
using test_aids::ScopedVariable;
using test_aids::ScratchDirectory;
using test_support::debug_form;
using test_support::display_form;
using test_support::masked;
using test_support::text_of;
using test_support::write_file;

// --- passing ----------------------------------------------------------------

TEST_F(ScenarioTest, AllPassAgainstTheStandInAndItsGoldenFiles) {
  use_stand_in();
  for (const Scenario& s : kScenarios) {
    const auto stop = run_scenario(s.name);
    // The message is streamed only when the expectation fails, and then stop holds a value, so a
    // passing scenario never dereferences the empty optional.
    EXPECT_FALSE(stop) << s.name << ": " << stop->message;
  }
}

TEST_F(ScenarioTest, AllPassWhenRunAtOnce) {
  // Scenarios share nothing: each on its own thread, several rounds, the
  // children of one never holding another's pipes open.
  use_stand_in();
  // Sized before any thread starts and never resized afterwards, so each thread can append to its
  // own string without a lock.
  std::vector<std::string> failures(kScenarios.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < kScenarios.size(); ++i) {
    threads.emplace_back([&failures, i] {
      for (int round = 0; round < 3; ++round) {
        // Failures are gathered as text and reported from the main thread. A scenario that fails
        // in all three rounds leaves three messages in its slot.
        if (const auto stop = run_scenario(kScenarios[i].name)) failures[i] += stop->message + "\n";
      }
    });
  }
  // Every thread must be joined before failures is read, and before the vector goes out of scope:
  // destroying a joinable std::thread ends the process.
  for (std::thread& thread : threads) thread.join();
  for (std::size_t i = 0; i < kScenarios.size(); ++i)
    EXPECT_EQ(failures[i], "") << kScenarios[i].name;
}

// The list command is left out because golden_list_empty is the one scenario that calls
// check_stdout. The others look at the exit code, stderr or a file, so extra stdout must not
// matter to them.
TEST_F(ScenarioTest, AllPassAgainstABehavingToolWhateverItWritesToStdout) {
  install_tool(Behaviour().all_but("list", Steps().out("chatter on stdout\n")));
  for (const Scenario& s : kScenarios) {
    const auto stop = run_scenario(s.name);
    EXPECT_FALSE(stop) << s.name << ": " << stop->message;
  }
}

TEST_F(ScenarioTest, EachScenarioRunsItsCommandsInOrder) {
  install_tool();
  // Installed once, before the loop: the first pass shows that an override which merely exists,
  // without VESK_BINARY naming it, is not run.
  const std::string override_path = text_of(install_override());
  for (const bool with_override : {false, true}) {
    // The optional lets the variable be set for one pass only; it is destroyed at the end of the
    // iteration, together with the setting.
    std::optional<ScopedVariable> override_env;
    if (with_override) override_env.emplace("VESK_BINARY", override_path);
    // With VESK_BINARY set, direct commands run the override while the
    // pipelines still run the default tool.
    const std::string direct = with_override ? "override: " : "tool: ";
    std::string expected;
    for (const Scenario& s : kScenarios) {
      ASSERT_FALSE(run_scenario(s.name)) << s.name;
      // This is the one scenario with several commands. With the override on, its three lines are
      // "override: setup recvr", "tool: deliver recvr senderid" and "override: stop recvr".
      if (s.name == "golden_deliver") {
        expected += direct;
        expected += "setup recvr\ntool: deliver recvr senderid\n";
        expected += direct;
        expected += "stop recvr\n";
      } else if (s.name == "golden_deliver_no_target") {
        // The scenario's sole command is a pipeline, so its prefix stays "tool: " in both passes.
        expected += "tool: " + s.command + "\n";
      } else {
        expected += direct + s.command + "\n";
      }
    }
    EXPECT_EQ(log(), expected);
    // The log collects lines across runs while expected starts empty in each pass, so the first
    // pass's lines must go before the second begins.
    fs::remove(log_path());
  }
}

// --- failing checks ---------------------------------------------------------

TEST_F(ScenarioTest, WrongExitCodeStopsAtTheExitCodeCheck) {
  // The stderr already holds the markers that golden_deliver and golden_setup look for, so their
  // stop can be put down to the code 42 and not to a missing marker.
  install_tool(Behaviour().always(Steps().err("vesk: SENT:recvr READY:testid\n").exit(42)));
  for (const Scenario& s : kScenarios) {
    const auto stop = run_scenario(s.name);
    ASSERT_TRUE(stop) << s.name;
    EXPECT_EQ(stop->message, exit_code_mismatch(s, 42));
    EXPECT_EQ(stop->file, "tests/golden_vesk.cpp");
    // The expected line is looked up by the text of the call in the scenario's source. Renaming
    // check_exit_code there means changing the text here too.
    EXPECT_EQ(stop->line, line_in_scenario(s.name, "check_exit_code(")) << s.name;
  }
  // The deliver scenario stops before its clean-up.
  EXPECT_EQ(log().find("stop recvr"), std::string::npos);
}

TEST_F(ScenarioTest, MissingMarkerStopsWithTheWholeStderrText) {
  // Right exit codes, but stderr holds only noise (and the ready file is
  // made, so setup gets as far as its stderr check).
  install_tool(Behaviour()
                   .always(Steps().err("noise\n\342\202 second line\n"))
                   .on("setup testid", Steps().touch("KIV_HOME", "veskery/testid/ready").exit(6))
                   .on("list", Steps().exit(0))
                   .on("foobar", Steps().exit(2))
                   .on("stop nosuchid", Steps().exit(3))
                   .on("deliver recvr senderid", Steps().exit(7))
                   .on("deliver nosuchid fromid", Steps().exit(8)));
  for (const Scenario& s : kScenarios) {
    const auto stop = run_scenario(s.name);
    // Scenarios such as golden_stop_all never look at stderr, so the noise must not stop them; the
    // right exit code is enough.
    if (s.stderr_checks.empty()) {
      EXPECT_FALSE(stop) << s.name << ": " << stop->message;
      continue;
    }
    ASSERT_TRUE(stop) << s.name;
    // unknown_cmd lacks both markers and reports the first.
    const StderrCheck& first = s.stderr_checks.front();
    // The tool wrote the bytes E2 82, the start of a three-byte UTF-8 sequence, followed by a
    // space. The message shows that cut-off sequence as a single U+FFFD (EF BF BD), with the text
    // around it unchanged.
    EXPECT_EQ(stop->message, first.head + ", got: noise\n\xEF\xBF\xBD second line\n");
    EXPECT_EQ(stop->line, line_in_scenario(s.name, "check_stderr(result, \"" + first.marker + "\""))
        << s.name;
  }
  // In golden_deliver the stderr check also comes before the stop command, so a missing marker
  // skips the clean-up just as a wrong exit code does.
  EXPECT_EQ(log().find("stop recvr"), std::string::npos);
}

TEST_F(ScenarioTest, UnknownCmdChecksUsageAfterTheCommandName) {
  // Exit code 2 and the word foobar satisfy the first two checks, which leaves the missing
  // "Usage:" as the reason for the stop.
  install_tool(Behaviour().on("foobar", Steps().err("unknown command foobar\n").exit(2)));
  const auto stop = run_scenario("golden_unknown_cmd");
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->message,
            "unknown_cmd stderr should contain 'Usage:', got: unknown command foobar\n");
}

TEST_F(ScenarioTest, MarkerFoundInTheValidPartOfBadBytes) {
  // Invalid bytes stand directly against both markers: FF and C0 never occur in UTF-8, and ED A0
  // 80 would encode a surrogate. Octal escapes end after three digits, whereas a hex escape before
  // foobar would take in the f as well.
  install_tool(Behaviour().on("foobar", Steps().err("\377foobar\300Usage:\355\240\200").exit(2)));
  EXPECT_FALSE(run_scenario("golden_unknown_cmd"));
}

TEST_F(ScenarioTest, SetupReportsAMissingReadyFileLast) {
  // The exit code and the marker are right but no ready file is touched, so the scenario gets past
  // both earlier checks and stops at check_file.
  install_tool(Behaviour().on("setup testid", Steps().err("READY:testid\n").exit(6)));
  const auto stop = run_scenario("golden_setup");
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->message,
            "assertion failed: home.path().join(\".kiv/veskery/testid/ready\").exists()");
  EXPECT_EQ(stop->line, line_in_scenario("golden_setup", "check_file("));
}

TEST_F(ScenarioTest, ListEmptyComparesStdoutBeforeStderr) {
  // Two checks could fail here: stdout differs from the golden file, and stderr lacks "No vesks.".
  // The message asserted below shows which one comes first.
  install_tool(Behaviour().on("list", Steps().out("a\n").exit(0)));
  write_file(golden_dir() / "list_empty.stdout", "a\r\n");
  const auto stop = run_scenario("golden_list_empty");
  ASSERT_TRUE(stop);
  // Left is what the tool wrote, right is the golden file, both as byte values. The carriage
  // return (13) counts as a difference: line endings are not evened out before comparing.
  EXPECT_EQ(stop->message,
            "assertion `left == right` failed\n  left: [97, 10]\n right: [97, 13, 10]");
  EXPECT_EQ(stop->line, line_in_scenario("golden_list_empty", "check_stdout("));
}

TEST_F(ScenarioTest, ListEmptyReadsTheGoldenStdoutOnlyAfterTheExitCodeMatched) {
  // The golden file stays missing for both runs. The first stops at exit code 1 without mentioning
  // the file; the second gets past the exit code and then fails to read it.
  fs::remove(golden_dir() / "list_empty.stdout");
  install_tool(Behaviour().on("list", Steps().exit(1)));
  const auto wrong_code = run_scenario("golden_list_empty");
  ASSERT_TRUE(wrong_code);
  EXPECT_EQ(wrong_code->message, exit_code_mismatch(scenario_named("golden_list_empty"), 1));

  // Replaces the tool that exits with 1 by the default one, so that the run now reaches
  // check_stdout.
  install_tool();
  const auto missing = run_scenario("golden_list_empty");
  ASSERT_TRUE(missing);
  EXPECT_EQ(masked(missing->message), "Failed to read " +
                                          text_of(golden_dir() / "list_empty.stdout") + ": " +
                                          display_form(test_support::kNoSuchFile));
  EXPECT_EQ(missing->line, line_in_scenario("golden_list_empty", "check_stdout("));
}

// --- golden files -----------------------------------------------------------

TEST_F(ScenarioTest, BadExitCodeFilesStopAfterTheToolRan) {
  install_tool();
  const fs::path file = golden_dir() / "setup.exitcode";
  // Each row breaks the reading at a different stage: no file, bytes that are not UTF-8, text that
  // is not a number, and a lone newline, which counts as empty text.
  const struct {
    std::optional<std::string> content;  // nullopt: no file
    std::string message;
  } cases[] = {
      {std::nullopt,
       "Failed to read " + text_of(file) + ": " + display_form(test_support::kNoSuchFile)},
      {"6\xC0\n", "Failed to read " + text_of(file) + ": stream did not contain valid UTF-8"},
      {"six\n",
       "a step that had to succeed returned an error: exit code not parsed: invalid digit"},
      {"\n", "a step that had to succeed returned an error: exit code not parsed: empty text"},
  };
  for (const auto& c : cases) {
    // Removing the file first makes the nullopt row a truly missing file. It does no harm when the
    // file is already gone: fs::remove then just returns false.
    fs::remove(file);
    if (c.content) write_file(file, *c.content);
    // Starts each row with an empty log, so the single line expected at the end belongs to this
    // run.
    fs::remove(log_path());
    const auto stop = run_scenario("golden_setup");
    ASSERT_TRUE(stop);
    EXPECT_EQ(masked(stop->message), c.message);
    EXPECT_EQ(stop->line, line_in_scenario("golden_setup", "check_exit_code("));
    // The tool's line is in the log even though the golden file is unusable: the exit code file is
    // read after the command has run, not before.
    EXPECT_EQ(log(), "tool: setup testid\n");
  }
}

// --- commands that fail to start or end badly -------------------------------

TEST_F(ScenarioTest, MissingToolStopsWithEachStartMessage) {
  // No tool at the default path: direct commands cannot start, while bash
  // starts and fails to find it, with bash's 127.
  const std::string not_found = debug_form(test_support::kNoSuchFile);
  for (const Scenario& s : kScenarios) {
    const auto stop = run_scenario(s.name);
    ASSERT_TRUE(stop) << s.name;
    // The first command here is the direct setup, so the scenario stops with that command's
    // message and never reaches its pipeline.
    if (s.name == "golden_deliver") {
      EXPECT_EQ(masked(stop->message), "setup recvr failed: " + not_found);
      EXPECT_EQ(stop->line, line_in_scenario(s.name, "\"setup recvr failed\""));
    } else if (s.name == "golden_deliver_no_target") {
      // Bash itself starts, so there is no start failure to report; its 127 is compared with the
      // golden exit code like any other.
      EXPECT_EQ(stop->message, exit_code_mismatch(s, 127));
    } else {
      EXPECT_EQ(masked(stop->message), s.start_message + ": " + not_found) << s.name;
      EXPECT_EQ(stop->line, line_in_scenario(s.name, "run(tool_command(home)")) << s.name;
    }
  }
}

TEST_F(ScenarioTest, EmptyVeskBinaryFailsEveryDirectCommand) {
  install_tool();
  // An empty value counts as set: it does not fall back to the default tool, although one is
  // installed. The direct command fails to start instead.
  ScopedVariable empty("VESK_BINARY", "");
  const auto stop = run_scenario("golden_stop_all");
  ASSERT_TRUE(stop);
  EXPECT_EQ(masked(stop->message),
            "failed to run vesk.sh stop --all: " + debug_form(test_support::kNoSuchFile));
  EXPECT_FALSE(run_scenario("golden_deliver_no_target")) << "the pipeline ignores VESK_BINARY";
}

TEST_F(ScenarioTest, NonUnicodeVeskBinaryIsIgnored) {
  install_tool();
  // The byte FF cannot occur in UTF-8, so the value is passed over as if unset. The "tool: "
  // prefix in the log shows that the default tool ran.
  ScopedVariable odd("VESK_BINARY", "/nowhere/\xFF");
  EXPECT_FALSE(run_scenario("golden_stop_all"));
  EXPECT_EQ(log(), "tool: stop --all\n");
}

TEST_F(ScenarioTest, PipelineWithoutBashStopsWithItsStartMessage) {
  // Declared before the variables, so the directory outlives the PATH setting that names it.
  ScratchDirectory empty_dir;
  ScopedVariable tool("VESK_BINARY", text_of(install_override()));
  // An empty directory as the whole PATH hides bash. The override is named by its path and still
  // starts, so golden_deliver gets through its setup and stops at the pipeline.
  ScopedVariable path("PATH", text_of(empty_dir.path()));
  const std::string not_found = debug_form(test_support::kNoSuchFile);
  const auto deliver = run_scenario("golden_deliver");
  ASSERT_TRUE(deliver);
  EXPECT_EQ(masked(deliver->message), "deliver failed: " + not_found);
  EXPECT_EQ(deliver->line, line_in_scenario("golden_deliver", "\"deliver failed\""));
  const auto no_target = run_scenario("golden_deliver_no_target");
  ASSERT_TRUE(no_target);
  EXPECT_EQ(masked(no_target->message), "deliver_no_target failed: " + not_found);
  // One line for both scenarios: neither pipeline ran, and golden_deliver stopped before its
  // clean-up command.
  EXPECT_EQ(log(), "override: setup recvr\n");
}

TEST_F(ScenarioTest, DeliverGoesOnWhateverThePreparationsExitCode) {
  // The scenario throws away the result of its setup command, so a code of 13 must neither stop it
  // nor keep the later two commands from running.
  install_tool(Behaviour().on("setup recvr", Steps().exit(13)));
  EXPECT_FALSE(run_scenario("golden_deliver"));
  EXPECT_EQ(log(), "tool: setup recvr\ntool: deliver recvr senderid\ntool: stop recvr\n");
}

TEST_F(ScenarioTest, DeliverIgnoresACleanUpThatCannotStart) {
  install_tool();
  // The override moves its own file away while setting up, so the
  // clean-up's stop cannot be started.
  ScopedVariable tool(
      "VESK_BINARY",
      text_of(install_override(Behaviour().on("setup recvr", Steps().rename_self(".gone")))));
  EXPECT_FALSE(run_scenario("golden_deliver"));
  // There is no stop line, which shows that the clean-up really failed to start while the scenario
  // still passed.
  EXPECT_EQ(log(), "override: setup recvr\ntool: deliver recvr senderid\n");
}

TEST_F(ScenarioTest, DeliverIgnoresTheCleanUpsResult) {
  // Here the clean-up does start but ends in a crash with text on stderr. run_ignoring_result
  // drops both, so the scenario passes.
  install_tool(Behaviour().on("stop recvr", Steps().err("broken\n").crash()));
  EXPECT_FALSE(run_scenario("golden_deliver"));
}

TEST_F(ScenarioTest, ToolThatCrashesComparesAsTheSystemsCode) {
  // A crash gives no ordinary exit code, and what stands in for it depends on the system; hence
  // crash_exit_code() below instead of a fixed number.
  install_tool(Behaviour().always(Steps().crash()));
  const auto stop = run_scenario("golden_stop_all");
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->message,
            exit_code_mismatch(scenario_named("golden_stop_all"), test_support::crash_exit_code()));
}

TEST_F(ScenarioTest, ToolFloodingBothOutputsDoesNotHang) {
  // A pipe holds a limited amount. If one output were read to its end before the other, the tool
  // would block on the full one and neither side would go on. Both a direct command and a pipeline
  // are tried.
  install_tool(Behaviour().always(Steps().flood(40, 100000)));
  EXPECT_FALSE(run_scenario("golden_stop_all"));
  EXPECT_FALSE(run_scenario("golden_deliver_no_target"));
}

TEST_F(ScenarioTest, UnusableTemporaryDirectoryStopsBeforeAnyCommand) {
  install_tool();
  // The directory named here is never created, so isolated_home(), the first step of every
  // scenario, fails. The empty log confirms that no command was started.
  ScopedVariable broken(test_support::temp_dir_variable(), text_of(scratch_.path() / "missing"));
  const auto stop = run_scenario("golden_setup");
  ASSERT_TRUE(stop);
  EXPECT_EQ(masked(stop->message), "a step that had to succeed returned an error: " +
                                       debug_form(test_support::kNoSuchDirectory));
  EXPECT_EQ(stop->line, line_in_scenario("golden_setup", "isolated_home()"));
  EXPECT_EQ(log(), "");
}

// --- what the tool sees -----------------------------------------------------

// A tool that appends what it sees to the log (its arguments, the five
// variables, the settings file, its standard input and the home's entries;
// see fake_tool::Steps::sight), then behaves.
void install_dumping_tool(const fs::path& program, const fs::path& log) {
  // The sight step comes first and the usual behaviour follows, so the scenarios still get the
  // exit codes and markers they check and can pass while the dump is written.
  fake_tool::install(program,
                     Behaviour().always(Steps().sight(text_of(log))).then(behaving_tool()));
}

std::string expected_dump(const std::string& args, const std::string& home, const std::string& tool,
                          const std::string& stdin_text, const std::string& entries) {
  // The settings file names the default tool even when an override runs, so this path is worked
  // out here and not taken from the tool parameter.
  const std::string settings_tool = forward_slash(default_tool_path());
  // The text must match the dump byte for byte, in this order. The raw strings join up to
  // {"env":{"VESK":"T","LIVE":"T live"},"hooks":{}}, with T the default tool's path. The bar after
  // stdin marks where the input ends, so a final newline in it can be seen.
  return "args=" + args + "\nHOME=" + home + "\nUSERPROFILE=" + home +
         "\nKIV_HOME=" + text_of(golden::platform::utf8_path(home) / ".kiv") + "\nVESK=" + tool +
         "\nLIVE=" + tool + " live\nsettings=" + R"({"env":{"VESK":")" + settings_tool +
         R"(","LIVE":")" + settings_tool + R"( live"},"hooks":{}})" + "\nstdin=" + stdin_text +
         "|\nhome=" + entries + "\n";
}

std::string home_in(const std::string& dump) {
  // The first match is the HOME line, since KIV_HOME comes later in the dump; 5 is the length of
  // "HOME=". For "args=stop --all\nHOME=/tmp/x\n" the match is at 16, start is 21 and the next
  // newline is at 27, which gives the six characters "/tmp/x". The dump must hold such a line.
  const std::size_t start = dump.find("HOME=") + 5;
  return dump.substr(start, dump.find('\n', start) - start);
}

TEST_F(ScenarioTest, DirectCommandSeesTheFixtureVariablesAndSettings) {
  install_dumping_tool(default_tool_path(), log_path());
  ASSERT_FALSE(run_scenario("golden_setup"));
  const std::string dump = log();
  const std::string home = home_in(dump);
  // The home's name is taken from the dump itself, so comparing the dump with it cannot show that
  // it lies in the right place; its parent is checked separately.
  EXPECT_EQ(golden::platform::utf8_path(home).parent_path(), tmp_.path());
  const std::string tool = forward_slash(default_tool_path());
  EXPECT_EQ(dump,
            expected_dump("setup testid", home, tool, "", ". ./.claude ./.claude/settings.json "));
}

TEST_F(ScenarioTest, OverrideIsNamedInVariablesButNotInSettings) {
  // The space in the name checks that the path survives whole, both when the program is started
  // and in the variables that carry it.
  const fs::path override_path = test_support::program_path(scratch_.path(), "over ride");
  install_dumping_tool(override_path, log_path());
  ScopedVariable tool("VESK_BINARY", text_of(override_path));
  ASSERT_FALSE(run_scenario("golden_stop_all"));
  const std::string dump = log();
  EXPECT_EQ(dump, expected_dump("stop --all", home_in(dump), forward_slash(override_path), "",
                                ". ./.claude ./.claude/settings.json "));
}

TEST_F(ScenarioTest, PipelineFeedsTheEchoLineToTheDefaultTool) {
  install_dumping_tool(default_tool_path(), log_path());
  // The path names no installed tool, so the scenario could not pass if the pipeline used it. VESK
  // and LIVE must name the default tool too.
  ScopedVariable tool("VESK_BINARY", "/nowhere/vesk");
  ASSERT_FALSE(run_scenario("golden_deliver_no_target"));
  const std::string dump = log();
  const std::string default_tool = forward_slash(default_tool_path());
  // The newline after msg comes from echo. Direct commands are expected to see an empty standard
  // input instead.
  EXPECT_EQ(dump, expected_dump("deliver nosuchid fromid", home_in(dump), default_tool, "msg\n",
                                ". ./.claude ./.claude/settings.json "));
}

// --- the registration table -------------------------------------------------

TEST(RegistrationTable, NineIntegrationTestsInNameOrder) {
  std::vector<std::string> names;
  for (const runner::TestEntry& entry : registration_table) {
    const runner::TestCaseInfo& info = entry.info;
    names.push_back(info.name);
    EXPECT_FALSE(info.ignore) << info.name;
    EXPECT_FALSE(info.ignore_message) << info.name;
    EXPECT_EQ(info.source_path, test_support::with_system_separators("tests/golden_vesk.cpp"))
        << info.name;
    EXPECT_EQ(info.should_panic.kind, runner::ShouldPanicKind::No) << info.name;
    EXPECT_FALSE(info.compile_fail) << info.name;
    EXPECT_FALSE(info.compile_only) << info.name;
    EXPECT_EQ(info.test_kind, runner::TestKind::Integration) << info.name;
    // A position covers just the scenario's name, which stands on one line, so start and end lines
    // agree.
    EXPECT_EQ(info.start_line, info.end_line) << info.name;
    EXPECT_EQ(entry.kind, runner::EntryKind::Test) << info.name;
    EXPECT_NE(entry.test_fn, nullptr) << info.name;
  }
  // The order of the rows is part of the check: sorted by name, unlike the order in which the
  // scenarios are defined.
  EXPECT_EQ(names, (std::vector<std::string>{
                       "golden_cleanup_session_empty", "golden_deliver", "golden_deliver_no_target",
                       "golden_list_empty", "golden_session_resume_empty", "golden_setup",
                       "golden_stop_all", "golden_stop_nonexistent", "golden_unknown_cmd"}));
}

TEST(RegistrationTable, PositionsPointAtTheScenarioNames) {
  // A line added to or removed from tests/golden_vesk.cpp above a scenario moves its name, and
  // this test fails until the numbers in the table follow.
  const std::vector<std::string> lines = source_lines();
  ASSERT_FALSE(lines.empty()) << "cannot read the scenarios' source";
  const auto is_name_char = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  };
  for (const runner::TestEntry& entry : registration_table) {
    const runner::TestCaseInfo& info = entry.info;
    // Lines and columns count from 1. These are ASSERTs because the values, less one, are used as
    // indexes below, and an unsigned zero would wrap around.
    ASSERT_GE(info.start_line, 1u) << info.name;
    ASSERT_LE(info.start_line, lines.size()) << info.name;
    ASSERT_GE(info.start_col, 1u) << info.name;
    const std::string& line = lines[info.start_line - 1];
    // The end column is the one just after the name. For golden_setup, 12 characters from column
    // 6, it is 18, and the text compared is substr(5, 12).
    ASSERT_LE(info.end_col - 1, line.size()) << info.name;
    // The whole name and nothing but it, where the function is defined.
    EXPECT_EQ(line.substr(info.start_col - 1, info.end_col - info.start_col), info.name)
        << "line " << info.start_line << ": " << line;
    // The test for column 1 must come first: there is no character before it to look at. For
    // column 6 the character looked at is line[4], the space after void.
    EXPECT_TRUE(info.start_col == 1 || !is_name_char(line[info.start_col - 2])) << line;
    EXPECT_EQ(line.substr(0, info.start_col - 1), "void ") << line;
    EXPECT_EQ(line.substr(info.end_col - 1, 3), "() ") << line;
  }
}

TEST(RegistrationTable, ScenariosStandInTheirSourceOrder) {
  std::vector<std::pair<std::uint32_t, std::string>> by_line;
  for (const runner::TestEntry& entry : registration_table) {
    // The line goes first in the pair, so sorting the pairs puts the scenarios in source order.
    by_line.emplace_back(entry.info.start_line, entry.info.name);
  }
  std::sort(by_line.begin(), by_line.end());
  std::vector<std::string> order;
  order.reserve(by_line.size());
  for (const auto& [line, name] : by_line) order.push_back(name);
  EXPECT_EQ(order,
            (std::vector<std::string>{
                "golden_list_empty", "golden_unknown_cmd", "golden_stop_nonexistent",
                "golden_cleanup_session_empty", "golden_session_resume_empty", "golden_setup",
                "golden_deliver", "golden_deliver_no_target", "golden_stop_all"}));
  // Each scenario is defined once in the file.
  const std::vector<std::string> lines = source_lines();
  for (const std::string& name : order) {
    // The opening bracket closes the name: without it, "void golden_deliver" would also match the
    // line of golden_deliver_no_target and be counted twice.
    const std::string definition = "void " + name + "(";
    // With a start position of 0, rfind can match only at the beginning of the line, so indented
    // text or a mention in a comment is not counted.
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [&](const std::string& text) { return text.rfind(definition, 0) == 0; }),
        1)
        << name;
  }
}

}  // namespace
}  // namespace golden::sandbox
