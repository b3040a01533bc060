// The nine scenarios run against a sandbox project directory that each test
// fills with golden files and a fake tool at the default tool path; and the
// registration table checked against the scenarios' source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/golden_table.hpp"
#include "tests/test_support.hpp"
#include "tests/vesk_fixture.hpp"

#ifndef GOLDEN_VESK_SOURCE
#error "GOLDEN_VESK_SOURCE must name tests/golden_vesk.cpp"
#endif

namespace golden {
namespace {

namespace fs = std::filesystem;
using test_support::FreshTmpdir;
using test_support::read_file;
using test_support::ScopedEnv;
using test_support::Stop;
using test_support::TempTree;
using test_support::write_file;
using test_support::write_script;

const std::string kNotFound =
    R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })";

struct StderrCheck {
  std::string marker;
  std::string head;  // the message before ", got: "
};

struct Scenario {
  std::string name;
  std::string case_name;
  std::string start_message;
  std::string command;  // the main command's arguments, as "$*" shows them
  int golden_code;      // what the sandbox's <case>.exitcode holds
  std::vector<StderrCheck> stderr_checks;
};

// Distinct golden codes, so that a scenario reading another's file shows.
const std::vector<Scenario> kScenarios = {
    {"golden_list_empty",
     "list_empty",
     "failed to run vesk.sh list",
     "list",
     0,
     {{"No vesks.", "list_empty stderr should contain 'No vesks.'"}}},
    {"golden_unknown_cmd",
     "unknown_cmd",
     "failed to run vesk.sh foobar",
     "foobar",
     2,
     {{"foobar", "unknown_cmd stderr should mention 'foobar'"},
      {"Usage:", "unknown_cmd stderr should contain 'Usage:'"}}},
    {"golden_stop_nonexistent",
     "stop_nonexistent",
     "failed to run vesk.sh stop nosuchid",
     "stop nosuchid",
     3,
     {{"STOPPED:nosuchid", "stop_nonexistent stderr should contain 'STOPPED:nosuchid'"}}},
    {"golden_cleanup_session_empty",
     "cleanup_session_empty",
     "failed to run vesk.sh cleanup-session",
     "cleanup-session",
     4,
     {}},
    {"golden_session_resume_empty",
     "session_resume_empty",
     "failed to run vesk.sh session-resume",
     "session-resume",
     5,
     {}},
    {"golden_setup",
     "setup",
     "failed to run vesk.sh setup testid",
     "setup testid",
     6,
     {{"READY:testid", "setup stderr should contain 'READY:testid'"}}},
    {"golden_deliver",
     "deliver",
     "deliver failed",
     "deliver recvr senderid",
     7,
     {{"SENT:recvr", "deliver stderr should contain 'SENT:recvr'"}}},
    {"golden_deliver_no_target",
     "deliver_no_target",
     "deliver_no_target failed",
     "deliver nosuchid fromid",
     8,
     {{"NO_PERCH:nosuchid", "deliver_no_target stderr should contain 'NO_PERCH:nosuchid'"}}},
    {"golden_stop_all", "stop_all", "failed to run vesk.sh stop --all", "stop --all", 9, {}},
};

const Scenario& scenario_named(std::string_view name) {
  return *std::find_if(kScenarios.begin(), kScenarios.end(),
                       [name](const Scenario& s) { return s.name == name; });
}

std::vector<std::string> source_lines() {
  std::ifstream source(GOLDEN_VESK_SOURCE);
  std::vector<std::string> lines;
  for (std::string line; std::getline(source, line);) lines.push_back(line);
  return lines;
}

const runner::TestEntry& entry_named(std::string_view name) {
  const auto* entry =
      std::find_if(std::begin(registration_table), std::end(registration_table),
                   [name](const runner::TestEntry& e) { return e.info.name == name; });
  if (entry == std::end(registration_table))
    throw std::runtime_error("no entry " + std::string(name));
  return *entry;
}

// The line of the first statement in the scenario's body that contains the
// snippet: where a stop from that statement must be reported.
std::uint32_t line_in_scenario(std::string_view name, std::string_view snippet) {
  const std::vector<std::string> lines = source_lines();
  for (std::size_t i = entry_named(name).info.start_line; i < lines.size() && lines[i] != "}";
       ++i) {
    if (lines[i].find(snippet) != std::string::npos) return static_cast<std::uint32_t>(i + 1);
  }
  return 0;
}

// Everything a well-behaved tool would do for one call, keyed by its
// arguments: the stderr markers and the golden exit code of each scenario's
// main command, the ready file of setup, and success for anything else.
std::string behaving_tool_body() {
  std::string body = "case \"$*\" in\n";
  for (const Scenario& s : kScenarios) {
    body += "  " + golden::shell_word(s.command) + ")\n";
    for (const StderrCheck& check : s.stderr_checks) {
      body += "    printf '%s\\n' " + golden::shell_word("vesk: " + check.marker) + " >&2\n";
    }
    if (s.case_name == "setup") {
      body +=
          "    mkdir -p \"$KIV_HOME/veskery/testid\" && : > \"$KIV_HOME/veskery/testid/ready\"\n";
    }
    body += "    exit " + std::to_string(s.golden_code) + " ;;\n";
  }
  body += "esac\nexit 0";
  return body;
}

class ScenarioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(project_dir());
    fs::create_directories(golden_dir());
    for (const Scenario& s : kScenarios) {
      write_file(golden_dir() / (s.case_name + ".exitcode"), std::to_string(s.golden_code) + "\n");
    }
    write_file(golden_dir() / "list_empty.stdout", "");
    fs::create_directories(default_tool_path().parent_path());
  }

  void TearDown() override {
    EXPECT_EQ(tmp_.leftovers(), "") << "an isolated home was left behind";
  }

  fs::path log_path() const { return scratch_.path() / "calls.log"; }

  std::string log() const { return fs::exists(log_path()) ? read_file(log_path()) : ""; }

  // A fake tool: logs "<tag>: <arguments>" for every call, runs `first`,
  // then behaves.
  std::string fake_body(std::string_view tag, std::string_view first = "") const {
    return "printf '%s: %s\\n' " + golden::shell_word(tag) + " \"$*\" >> " +
           golden::shell_word(log_path().string()) + "\n" + std::string(first) + "\n" +
           behaving_tool_body();
  }

  void fake_tool(std::string_view first = "") {
    write_script(default_tool_path(), fake_body("tool", first));
  }

  // A second fake tool outside the sandbox, named by VESK_BINARY.
  fs::path override_tool(std::string_view first = "") const {
    fs::path tool = scratch_.path() / "override";
    write_script(tool, fake_body("override", first));
    return tool;
  }

  // The sandbox as the real project has it: the stand-in and its golden
  // files.
  static void use_stand_in() {
    fs::create_symlink(GOLDEN_VESK_STANDIN, default_tool_path());
    for (const auto& entry : fs::directory_iterator(GOLDEN_VESK_GOLDEN_DIR)) {
      fs::copy_file(entry.path(), golden_dir() / entry.path().filename(),
                    fs::copy_options::overwrite_existing);
    }
  }

  static std::optional<Stop> run_scenario(std::string_view name) {
    const runner::TestEntry& entry = entry_named(name);
    runner::TestResult returned;
    auto stop = test_support::stop_of([&] { returned = entry.test_fn(); });
    if (returned) return Stop{*returned, "", 0};
    return stop;
  }

  static std::string exit_code_mismatch(const Scenario& s, int actual) {
    return "assertion `left == right` failed: exit code mismatch for " + s.case_name +
           "\n  left: " + std::to_string(actual) + "\n right: " + std::to_string(s.golden_code);
  }

  TempTree scratch_;  // made before TMPDIR moves, so it stays out of tmp_
  FreshTmpdir tmp_;
  ScopedEnv no_override_{"VESK_BINARY", std::nullopt};
};

// --- passing ----------------------------------------------------------------

TEST_F(ScenarioTest, AllPassAgainstTheStandInAndItsGoldenFiles) {
  use_stand_in();
  for (const Scenario& s : kScenarios) {
    const auto stop = run_scenario(s.name);
    EXPECT_FALSE(stop) << s.name << ": " << stop->message;
  }
}

TEST_F(ScenarioTest, AllPassWhenRunAtOnce) {
  // Scenarios share nothing: each on its own thread, several rounds, the
  // children of one never holding another's pipes open.
  use_stand_in();
  std::vector<std::string> failures(kScenarios.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < kScenarios.size(); ++i) {
    threads.emplace_back([&failures, i] {
      for (int round = 0; round < 3; ++round) {
        if (const auto stop = run_scenario(kScenarios[i].name)) failures[i] += stop->message + "\n";
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t i = 0; i < kScenarios.size(); ++i)
    EXPECT_EQ(failures[i], "") << kScenarios[i].name;
}

TEST_F(ScenarioTest, AllPassAgainstABehavingToolWhateverItWritesToStdout) {
  fake_tool(R"(case "$*" in list) ;; *) echo "chatter on stdout" ;; esac)");
  for (const Scenario& s : kScenarios) {
    const auto stop = run_scenario(s.name);
    EXPECT_FALSE(stop) << s.name << ": " << stop->message;
  }
}

TEST_F(ScenarioTest, EachScenarioRunsItsCommandsInOrder) {
  fake_tool();
  const std::string override_path = override_tool().string();
  for (const bool with_override : {false, true}) {
    std::optional<ScopedEnv> override_env;
    if (with_override) override_env.emplace("VESK_BINARY", override_path);
    // With VESK_BINARY set, direct commands run the override while the
    // pipelines still run the default tool.
    const std::string direct = with_override ? "override: " : "tool: ";
    std::string expected;
    for (const Scenario& s : kScenarios) {
      ASSERT_FALSE(run_scenario(s.name)) << s.name;
      if (s.name == "golden_deliver") {
        expected += direct;
        expected += "setup recvr\ntool: deliver recvr senderid\n";
        expected += direct;
        expected += "stop recvr\n";
      } else if (s.name == "golden_deliver_no_target") {
        expected += "tool: " + s.command + "\n";
      } else {
        expected += direct + s.command + "\n";
      }
    }
    EXPECT_EQ(log(), expected);
    fs::remove(log_path());
  }
}

// --- failing checks ---------------------------------------------------------

TEST_F(ScenarioTest, WrongExitCodeStopsAtTheExitCodeCheck) {
  fake_tool("echo 'vesk: SENT:recvr READY:testid' >&2; exit 42");
  for (const Scenario& s : kScenarios) {
    const auto stop = run_scenario(s.name);
    ASSERT_TRUE(stop) << s.name;
    EXPECT_EQ(stop->message, exit_code_mismatch(s, 42));
    EXPECT_EQ(stop->file, "tests/golden_vesk.cpp");
    EXPECT_EQ(stop->line, line_in_scenario(s.name, "check_exit_code(")) << s.name;
  }
  // The deliver scenario stops before its clean-up.
  EXPECT_EQ(log().find("stop recvr"), std::string::npos);
}

TEST_F(ScenarioTest, MissingMarkerStopsWithTheWholeStderrText) {
  // Right exit codes, but stderr holds only noise (and the ready file is
  // made, so setup gets as far as its stderr check).
  fake_tool(
      "printf 'noise\\n\\342\\202 second line\\n' >&2\n"
      "case \"$*\" in\n"
      "  'setup testid') mkdir -p \"$KIV_HOME/veskery/testid\"; : > "
      "\"$KIV_HOME/veskery/testid/ready\"; exit 6 ;;\n"
      "  'list') exit 0 ;; 'foobar') exit 2 ;; 'stop nosuchid') exit 3 ;;\n"
      "  'deliver recvr senderid') exit 7 ;; 'deliver nosuchid fromid') exit 8 ;;\n"
      "esac");
  for (const Scenario& s : kScenarios) {
    const auto stop = run_scenario(s.name);
    if (s.stderr_checks.empty()) {
      EXPECT_FALSE(stop) << s.name << ": " << stop->message;
      continue;
    }
    ASSERT_TRUE(stop) << s.name;
    // unknown_cmd lacks both markers and reports the first.
    const StderrCheck& first = s.stderr_checks.front();
    EXPECT_EQ(stop->message, first.head + ", got: noise\n\xEF\xBF\xBD second line\n");
    EXPECT_EQ(stop->line, line_in_scenario(s.name, "check_stderr(result, \"" + first.marker + "\""))
        << s.name;
  }
  EXPECT_EQ(log().find("stop recvr"), std::string::npos);
}

TEST_F(ScenarioTest, UnknownCmdChecksUsageAfterTheCommandName) {
  fake_tool("[ \"$1\" = foobar ] && { echo 'unknown command foobar' >&2; exit 2; }");
  const auto stop = run_scenario("golden_unknown_cmd");
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->message,
            "unknown_cmd stderr should contain 'Usage:', got: unknown command foobar\n");
}

TEST_F(ScenarioTest, MarkerFoundInTheValidPartOfBadBytes) {
  fake_tool(R"([ "$1" = foobar ] && { printf '\377foobar\300Usage:\355\240\200' >&2; exit 2; })");
  EXPECT_FALSE(run_scenario("golden_unknown_cmd"));
}

TEST_F(ScenarioTest, SetupReportsAMissingReadyFileLast) {
  fake_tool("[ \"$*\" = 'setup testid' ] && { echo READY:testid >&2; exit 6; }");
  const auto stop = run_scenario("golden_setup");
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->message,
            "assertion failed: home.path().join(\".kiv/veskery/testid/ready\").exists()");
  EXPECT_EQ(stop->line, line_in_scenario("golden_setup", "check_file("));
}

TEST_F(ScenarioTest, ListEmptyComparesStdoutBeforeStderr) {
  fake_tool("[ \"$1\" = list ] && { printf 'a\\n'; exit 0; }");
  write_file(golden_dir() / "list_empty.stdout", "a\r\n");
  const auto stop = run_scenario("golden_list_empty");
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->message,
            "assertion `left == right` failed\n  left: [97, 10]\n right: [97, 13, 10]");
  EXPECT_EQ(stop->line, line_in_scenario("golden_list_empty", "check_stdout("));
}

TEST_F(ScenarioTest, ListEmptyReadsTheGoldenStdoutOnlyAfterTheExitCodeMatched) {
  fs::remove(golden_dir() / "list_empty.stdout");
  fake_tool("[ \"$1\" = list ] && exit 1");
  const auto wrong_code = run_scenario("golden_list_empty");
  ASSERT_TRUE(wrong_code);
  EXPECT_EQ(wrong_code->message, exit_code_mismatch(scenario_named("golden_list_empty"), 1));

  fake_tool();
  const auto missing = run_scenario("golden_list_empty");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->message, "Failed to read " + (golden_dir() / "list_empty.stdout").string() +
                                  ": No such file or directory (os error 2)");
  EXPECT_EQ(missing->line, line_in_scenario("golden_list_empty", "check_stdout("));
}

// --- golden files -----------------------------------------------------------

TEST_F(ScenarioTest, BadExitCodeFilesStopAfterTheToolRan) {
  fake_tool();
  const fs::path file = golden_dir() / "setup.exitcode";
  const struct {
    std::optional<std::string> content;  // nullopt: no file
    std::string message;
  } cases[] = {
      {std::nullopt,
       "Failed to read " + file.string() + ": No such file or directory (os error 2)"},
      {"6\xC0\n", "Failed to read " + file.string() + ": stream did not contain valid UTF-8"},
      {"six\n",
       "a step that had to succeed returned an error: exit code not parsed: invalid digit"},
      {"\n", "a step that had to succeed returned an error: exit code not parsed: empty text"},
  };
  for (const auto& c : cases) {
    fs::remove(file);
    if (c.content) write_file(file, *c.content);
    fs::remove(log_path());
    const auto stop = run_scenario("golden_setup");
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->message, c.message);
    EXPECT_EQ(stop->line, line_in_scenario("golden_setup", "check_exit_code("));
    EXPECT_EQ(log(), "tool: setup testid\n");
  }
}

// --- commands that fail to start or end badly -------------------------------

TEST_F(ScenarioTest, MissingToolStopsWithEachStartMessage) {
  // No tool at the default path: direct commands cannot start, while bash
  // starts and fails to find it.
  for (const Scenario& s : kScenarios) {
    const auto stop = run_scenario(s.name);
    ASSERT_TRUE(stop) << s.name;
    if (s.name == "golden_deliver") {
      EXPECT_EQ(stop->message, "setup recvr failed: " + kNotFound);
      EXPECT_EQ(stop->line, line_in_scenario(s.name, "\"setup recvr failed\""));
    } else if (s.name == "golden_deliver_no_target") {
      EXPECT_EQ(stop->message, exit_code_mismatch(s, 127));
    } else {
      EXPECT_EQ(stop->message, s.start_message + ": " + kNotFound) << s.name;
      EXPECT_EQ(stop->line, line_in_scenario(s.name, "run(tool_command(home)")) << s.name;
    }
  }
}

TEST_F(ScenarioTest, EmptyVeskBinaryFailsEveryDirectCommand) {
  fake_tool();
  ScopedEnv empty("VESK_BINARY", "");
  const auto stop = run_scenario("golden_stop_all");
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->message, "failed to run vesk.sh stop --all: " + kNotFound);
  EXPECT_FALSE(run_scenario("golden_deliver_no_target")) << "the pipeline ignores VESK_BINARY";
}

TEST_F(ScenarioTest, NonUnicodeVeskBinaryIsIgnored) {
  fake_tool();
  ScopedEnv odd("VESK_BINARY", "/nowhere/\xFF");
  EXPECT_FALSE(run_scenario("golden_stop_all"));
  EXPECT_EQ(log(), "tool: stop --all\n");
}

TEST_F(ScenarioTest, PipelineWithoutBashStopsWithItsStartMessage) {
  TempTree empty_dir;
  ScopedEnv tool("VESK_BINARY", override_tool().string());
  ScopedEnv path("PATH", empty_dir.path().string());
  const auto deliver = run_scenario("golden_deliver");
  ASSERT_TRUE(deliver);
  EXPECT_EQ(deliver->message, "deliver failed: " + kNotFound);
  EXPECT_EQ(deliver->line, line_in_scenario("golden_deliver", "\"deliver failed\""));
  const auto no_target = run_scenario("golden_deliver_no_target");
  ASSERT_TRUE(no_target);
  EXPECT_EQ(no_target->message, "deliver_no_target failed: " + kNotFound);
  EXPECT_EQ(log(), "override: setup recvr\n");
}

TEST_F(ScenarioTest, DeliverGoesOnWhateverThePreparationsExitCode) {
  fake_tool("[ \"$*\" = 'setup recvr' ] && exit 13");
  EXPECT_FALSE(run_scenario("golden_deliver"));
  EXPECT_EQ(log(), "tool: setup recvr\ntool: deliver recvr senderid\ntool: stop recvr\n");
}

TEST_F(ScenarioTest, DeliverIgnoresACleanUpThatCannotStart) {
  fake_tool();
  // The override removes itself while setting up, so the clean-up's stop
  // cannot be started.
  ScopedEnv tool("VESK_BINARY", override_tool("[ \"$1\" = setup ] && rm \"$0\"").string());
  EXPECT_FALSE(run_scenario("golden_deliver"));
  EXPECT_EQ(log(), "override: setup recvr\ntool: deliver recvr senderid\n");
}

TEST_F(ScenarioTest, DeliverIgnoresTheCleanUpsResult) {
  fake_tool("[ \"$*\" = 'stop recvr' ] && { echo broken >&2; kill -KILL $$; }");
  EXPECT_FALSE(run_scenario("golden_deliver"));
}

TEST_F(ScenarioTest, ToolKilledBySignalComparesAsMinusOne) {
  fake_tool("kill -KILL $$");
  const auto stop = run_scenario("golden_stop_all");
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->message, exit_code_mismatch(scenario_named("golden_stop_all"), -1));
}

TEST_F(ScenarioTest, ToolFloodingBothOutputsDoesNotHang) {
  fake_tool(
      "i=0; while [ $i -lt 40 ]; do head -c 100000 /dev/zero; head -c 100000 /dev/zero >&2; "
      "i=$((i+1)); done");
  EXPECT_FALSE(run_scenario("golden_stop_all"));
  EXPECT_FALSE(run_scenario("golden_deliver_no_target"));
}

TEST_F(ScenarioTest, UnusableTemporaryDirectoryStopsBeforeAnyCommand) {
  fake_tool();
  ScopedEnv broken("TMPDIR", (scratch_.path() / "missing").string());
  const auto stop = run_scenario("golden_setup");
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->message, "a step that had to succeed returned an error: " + kNotFound);
  EXPECT_EQ(stop->line, line_in_scenario("golden_setup", "isolated_home()"));
  EXPECT_EQ(log(), "");
}

// --- what the tool sees -----------------------------------------------------

// Appends what the tool sees to the log: its arguments, the five
// variables, the settings file, its standard input and the home's entries.
std::string dumping_tool(const fs::path& log) {
  return "{\n"
         "  printf 'args=%s\\n' \"$*\"\n"
         "  printf 'HOME=%s\\nUSERPROFILE=%s\\nKIV_HOME=%s\\nVESK=%s\\nLIVE=%s\\n' "
         "\"$HOME\" \"$USERPROFILE\" \"$KIV_HOME\" \"$VESK\" \"$LIVE\"\n"
         "  printf 'settings='; cat \"$HOME/.claude/settings.json\"; printf '\\n'\n"
         "  printf 'stdin='; cat; printf '|\\n'\n"
         "  printf 'home='; (cd \"$HOME\" && find . | sort | tr '\\n' ' '); printf '\\n'\n"
         "} >> " +
         golden::shell_word(log.string()) + "\n" + behaving_tool_body();
}

std::string expected_dump(const std::string& args, const std::string& home, const std::string& tool,
                          const std::string& stdin_text, const std::string& entries) {
  const std::string settings_tool = forward_slash(default_tool_path());
  return "args=" + args + "\nHOME=" + home + "\nUSERPROFILE=" + home + "\nKIV_HOME=" + home +
         "/.kiv\nVESK=" + tool + "\nLIVE=" + tool + " live\nsettings=" + R"({"env":{"VESK":")" +
         settings_tool + R"(","LIVE":")" + settings_tool + R"( live"},"hooks":{}})" +
         "\nstdin=" + stdin_text + "|\nhome=" + entries + "\n";
}

std::string home_in(const std::string& dump) {
  const std::size_t start = dump.find("HOME=") + 5;
  return dump.substr(start, dump.find('\n', start) - start);
}

TEST_F(ScenarioTest, DirectCommandSeesTheFixtureVariablesAndSettings) {
  write_script(default_tool_path(), dumping_tool(log_path()));
  ASSERT_FALSE(run_scenario("golden_setup"));
  const std::string dump = log();
  const std::string home = home_in(dump);
  EXPECT_EQ(fs::path(home).parent_path(), tmp_.path());
  const std::string tool = forward_slash(default_tool_path());
  EXPECT_EQ(dump,
            expected_dump("setup testid", home, tool, "", ". ./.claude ./.claude/settings.json "));
}

TEST_F(ScenarioTest, OverrideIsNamedInVariablesButNotInSettings) {
  const fs::path override_path = scratch_.path() / "over ride";
  write_script(override_path, dumping_tool(log_path()));
  ScopedEnv tool("VESK_BINARY", override_path.string());
  ASSERT_FALSE(run_scenario("golden_stop_all"));
  const std::string dump = log();
  EXPECT_EQ(dump, expected_dump("stop --all", home_in(dump), override_path.string(), "",
                                ". ./.claude ./.claude/settings.json "));
}

TEST_F(ScenarioTest, PipelineFeedsTheEchoLineToTheDefaultTool) {
  write_script(default_tool_path(), dumping_tool(log_path()));
  ScopedEnv tool("VESK_BINARY", "/nowhere/vesk");
  ASSERT_FALSE(run_scenario("golden_deliver_no_target"));
  const std::string dump = log();
  const std::string default_tool = forward_slash(default_tool_path());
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
    EXPECT_EQ(info.source_path, "tests/golden_vesk.cpp") << info.name;
    EXPECT_EQ(info.should_panic.kind, runner::ShouldPanicKind::No) << info.name;
    EXPECT_FALSE(info.compile_fail) << info.name;
    EXPECT_FALSE(info.compile_only) << info.name;
    EXPECT_EQ(info.test_kind, runner::TestKind::Integration) << info.name;
    EXPECT_EQ(info.start_line, info.end_line) << info.name;
    EXPECT_EQ(entry.kind, runner::EntryKind::TestFn) << info.name;
    EXPECT_NE(entry.test_fn, nullptr) << info.name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{
                       "golden_cleanup_session_empty", "golden_deliver", "golden_deliver_no_target",
                       "golden_list_empty", "golden_session_resume_empty", "golden_setup",
                       "golden_stop_all", "golden_stop_nonexistent", "golden_unknown_cmd"}));
}

TEST(RegistrationTable, PositionsPointAtTheScenarioNames) {
  const std::vector<std::string> lines = source_lines();
  ASSERT_FALSE(lines.empty()) << "cannot read " << GOLDEN_VESK_SOURCE;
  const auto is_name_char = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  };
  for (const runner::TestEntry& entry : registration_table) {
    const runner::TestCaseInfo& info = entry.info;
    ASSERT_GE(info.start_line, 1u) << info.name;
    ASSERT_LE(info.start_line, lines.size()) << info.name;
    ASSERT_GE(info.start_col, 1u) << info.name;
    const std::string& line = lines[info.start_line - 1];
    ASSERT_LE(info.end_col - 1, line.size()) << info.name;
    // The whole name and nothing but it, where the function is defined.
    EXPECT_EQ(line.substr(info.start_col - 1, info.end_col - info.start_col), info.name)
        << "line " << info.start_line << ": " << line;
    EXPECT_TRUE(info.start_col == 1 || !is_name_char(line[info.start_col - 2])) << line;
    EXPECT_EQ(line.substr(0, info.start_col - 1), "void ") << line;
    EXPECT_EQ(line.substr(info.end_col - 1, 3), "() ") << line;
  }
}

TEST(RegistrationTable, ScenariosStandInTheirSourceOrder) {
  std::vector<std::pair<std::uint32_t, std::string>> by_line;
  for (const runner::TestEntry& entry : registration_table) {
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
    const std::string definition = "void " + name + "(";
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [&](const std::string& text) { return text.rfind(definition, 0) == 0; }),
        1)
        << name;
  }
}

}  // namespace
}  // namespace golden
