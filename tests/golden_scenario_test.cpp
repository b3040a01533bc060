// The nine scenarios run against a sandbox project directory that each test
// fills with golden files and a fake tool at the default tool path; and the
// registration table checked against the scenarios' source.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "tests/golden_table.hpp"
#include "tests/test_support.hpp"
#include "tests/text_diff.hpp"
#include "tests/vesk_fixture.hpp"

#ifndef GOLDEN_VESK_SOURCE
#error "GOLDEN_VESK_SOURCE must name tests/golden_vesk.cpp"
#endif
#ifndef GOLDEN_VESK_SANDBOX_SUITE
#error "GOLDEN_VESK_SANDBOX_SUITE must name the suite built for the sandbox"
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
  void SetUp() override { reset_sandbox(); }

  // Golden files with the scenarios' codes and an empty standard output;
  // no tool yet.
  static void reset_sandbox() {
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
  // The checks compare, whatever the caller's environment says.
  ScopedEnv no_bless_{"GOLDEN_VESK_BLESS", std::nullopt};
  ScopedEnv no_diff_{"GOLDEN_VESK_DIFF", std::nullopt};
  ScopedEnv no_ci_{"CI", std::nullopt};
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

// --- bless mode and the readable mismatch, through the built suite ----------

// The suite built for the sandbox, run with one test thread and these
// variables added: its exit status and its standard output and standard
// error as one stream, with thread ids, source positions and the time
// masked.
struct SuiteRun {
  int status = -1;
  std::string output;
};

SuiteRun run_sandbox_suite(const std::vector<std::string>& arguments,
                           const std::vector<std::pair<std::string, std::string>>& variables) {
  golden::platform::ProcessRequest request{
      .program = "sh",
      .args = {"-c", "exec \"$0\" \"$@\" 2>&1", GOLDEN_VESK_SANDBOX_SUITE, "--test-threads", "1"},
      .added_env = variables};
  request.args.insert(request.args.end(), arguments.begin(), arguments.end());
  golden::platform::ProcessResult result;
  if (const auto error = golden::platform::run_process(request, result)) {
    throw std::system_error(error, "cannot run the sandbox suite");
  }
  std::string output = result.stdout_bytes;
  output = std::regex_replace(output, std::regex(R"(\(\d+\) panicked)"), "(<tid>) panicked");
  output = std::regex_replace(output, std::regex(R"(golden_vesk\.cpp:\d+:\d+:)"),
                              "golden_vesk.cpp:<pos>:");
  output =
      std::regex_replace(output, std::regex(R"(finished in \d+\.\d+s)"), "finished in <time>s");
  return {result.exit_code, output};
}

// The report of a run of one test that failed, as the runner writes it:
// what the test printed comes before its failure.
std::string one_failure(const std::string& name, const std::string& printed,
                        const std::string& message) {
  return "\nrunning 1 test\ntest " + name + " ... FAILED\n\nfailures:\n\n---- " + name +
         " stdout ----\n" + printed + "\nthread '" + name +
         "' (<tid>) panicked at tests/golden_vesk.cpp:<pos>:\n" + message +
         "\nnote: run with `BACKTRACE_MODE=1` environment variable to display a backtrace\n\n\n"
         "failures:\n    " +
         name +
         "\n\ntest result: FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; 8 filtered out; "
         "finished in <time>s\n\n";
}

const std::string kExitCodeMismatch =
    "assertion `left == right` failed: exit code mismatch for setup\n  left: 42\n right: 6";
const std::string kExitCodeDiff =
    "--- expected: tests/golden/vesk/setup.exitcode\n"
    "+++ actual: exit code\n"
    "@@ -1 +1 @@\n"
    "-6\n"
    "+42\n";
const std::string kSetupExits42 = "[ \"$*\" = 'setup testid' ] && exit 42";
const std::string kSetupExits60 =
    "[ \"$*\" = 'setup testid' ] && { mkdir -p \"$KIV_HOME/veskery/testid\" && "
    ": > \"$KIV_HOME/veskery/testid/ready\"; echo READY:testid >&2; exit 60; }";
const std::string kBlessRefused =
    "GOLDEN_VESK_BLESS is set, and so is CI: golden files are never re-recorded in a CI run";

// The numbers 1 to 1,001 a line each, as `seq 1001` writes them: more lines
// than the diff compares.
std::string lines_to_1001() {
  std::string text;
  for (int i = 1; i <= 1001; ++i) text += std::to_string(i) + "\n";
  return text;
}

std::string decimal_list(std::string_view bytes) {
  std::string list = "[";
  for (const char c : bytes) {
    if (list.size() > 1) list += ", ";
    list += std::to_string(static_cast<unsigned char>(c));
  }
  return list + "]";
}

std::string diff_cut_at_1000_lines() {
  std::string diff =
      "--- expected: tests/golden/vesk/list_empty.stdout\n"
      "+++ actual: standard output\n"
      "@@ -0,0 +1,1000 @@\n";
  for (int i = 1; i <= 1000; ++i) diff += "+\"" + std::to_string(i) + "\\n\"\n";
  return diff +
         "\\ Diff cut short: the last 0 bytes of the expected text and the last 5 bytes of the "
         "actual text are left out\n";
}

struct ModeCase {
  std::string what;
  std::string tool;  // the fake tool's first lines
  // Golden files (name in the golden directory) given these bytes, or
  // removed, before the run.
  std::vector<std::pair<std::string, std::optional<std::string>>> golden;
  std::vector<std::pair<std::string, std::string>> variables;
  std::vector<std::string> arguments;
  int status;
  std::string output;
  // The golden files the run writes and their bytes: every other one keeps
  // its bytes and its modification time, and nothing else appears.
  std::map<std::string, std::string> written;
  bool plain_run_passes_after = false;
};

const std::vector<ModeCase> kModeCases = {
    {"exit code differs",
     kSetupExits42,
     {},
     {{"GOLDEN_VESK_DIFF", "1"}},
     {"golden_setup"},
     101,
     one_failure("golden_setup", kExitCodeDiff, kExitCodeMismatch),
     {}},
    {"output differs only in line endings",
     R"([ "$1" = list ] && { printf 'a\nb\n'; echo No vesks. >&2; exit 0; })",
     {{"list_empty.stdout", "a\r\nb\r\n"}},
     {{"GOLDEN_VESK_DIFF", "1"}},
     {"golden_list_empty"},
     101,
     one_failure("golden_list_empty",
                 "--- expected: tests/golden/vesk/list_empty.stdout\n"
                 "+++ actual: standard output\n"
                 "@@ -1,2 +1,2 @@\n"
                 "-\"a\\r\\n\"\n"
                 "-\"b\\r\\n\"\n"
                 "+\"a\\n\"\n"
                 "+\"b\\n\"\n",
                 "assertion `left == right` failed\n"
                 "  left: [97, 10, 98, 10]\n"
                 " right: [97, 13, 10, 98, 13, 10]"),
     {}},
    {"output missing",
     "",
     {{"list_empty.stdout", "vesk-1\tup \n"}},
     {{"GOLDEN_VESK_DIFF", "1"}},
     {"golden_list_empty"},
     101,
     one_failure("golden_list_empty",
                 "--- expected: tests/golden/vesk/list_empty.stdout\n"
                 "+++ actual: standard output\n"
                 "@@ -1 +0,0 @@\n"
                 "-\"vesk-1\\tup \\n\"\n",
                 "assertion `left == right` failed\n"
                 "  left: []\n"
                 " right: [118, 101, 115, 107, 45, 49, 9, 117, 112, 32, 10]"),
     {}},
    {"output differs only by invisible characters",
     R"([ "$1" = list ] && { printf 'abc\342\200\256xyz\302\205\n'; exit 0; })",
     {{"list_empty.stdout", "abcxyz\n"}},
     {{"GOLDEN_VESK_DIFF", "1"}},
     {"golden_list_empty"},
     101,
     one_failure("golden_list_empty",
                 "--- expected: tests/golden/vesk/list_empty.stdout\n"
                 "+++ actual: standard output\n"
                 "@@ -1 +1 @@\n"
                 "-\"abcxyz\\n\"\n"
                 "+\"abc\\u{202e}xyz\\u{85}\\n\"\n",
                 "assertion `left == right` failed\n"
                 "  left: [97, 98, 99, 226, 128, 174, 120, 121, 122, 194, 133, 10]\n"
                 " right: [97, 98, 99, 120, 121, 122, 10]"),
     {}},
    {"a diff cut short says what it left out",
     R"([ "$1" = list ] && { seq 1001; exit 0; })",
     {{"list_empty.stdout", ""}},
     {{"GOLDEN_VESK_DIFF", "1"}},
     {"golden_list_empty"},
     101,
     one_failure("golden_list_empty", diff_cut_at_1000_lines(),
                 "assertion `left == right` failed\n  left: " + decimal_list(lines_to_1001()) +
                     "\n right: []"),
     {}},
    {"golden file missing",
     R"([ "$1" = list ] && { printf 'a\n'; exit 0; })",
     {{"list_empty.stdout", std::nullopt}},
     {{"GOLDEN_VESK_DIFF", "1"}},
     {"golden_list_empty"},
     101,
     one_failure("golden_list_empty", "",
                 "Failed to read " + (golden_dir() / "list_empty.stdout").string() +
                     ": No such file or directory (os error 2)"),
     {}},
    {"diff off: the exit-code check's bytes as specified",
     kSetupExits42,
     {},
     {},
     {"golden_setup"},
     101,
     one_failure("golden_setup", "", kExitCodeMismatch),
     {}},
    {"diff off (\"0\"): the standard-output check's bytes as specified",
     R"([ "$1" = list ] && { printf 'a\n'; exit 0; })",
     {},
     {{"GOLDEN_VESK_DIFF", "0"}},
     {"golden_list_empty"},
     101,
     one_failure("golden_list_empty", "",
                 "assertion `left == right` failed\n  left: [97, 10]\n right: []"),
     {}},
    {"bless writes exactly the actual bytes and names each file",
     R"([ "$1" = list ] && { printf 'a\r\nb \n\377'; echo No vesks. >&2; exit 0; })"
     "\n" +
         kSetupExits60,
     {},
     {{"GOLDEN_VESK_BLESS", "1"}},
     {"--show-output", "golden_list_empty", "golden_setup", "golden_stop_all"},
     0,
     "\nrunning 3 tests\n"
     "test golden_list_empty ... ok\n"
     "test golden_setup ... ok\n"
     "test golden_stop_all ... ok\n"
     "\nsuccesses:\n"
     "\n---- golden_list_empty stdout ----\n"
     "bless: wrote tests/golden/vesk/list_empty.stdout\n"
     "\n---- golden_setup stdout ----\n"
     "bless: wrote tests/golden/vesk/setup.exitcode\n"
     "\n\nsuccesses:\n"
     "    golden_list_empty\n"
     "    golden_setup\n"
     "    golden_stop_all\n"
     "\ntest result: ok. 3 passed; 0 failed; 0 ignored; 0 measured; 6 filtered out; "
     "finished in <time>s\n\n"
     "bless: 2 golden files changed, to review with `git diff tests/golden`:\n"
     "    tests/golden/vesk/list_empty.stdout\n"
     "    tests/golden/vesk/setup.exitcode\n",
     {{"list_empty.stdout", "a\r\nb \n\xFF"}, {"setup.exitcode", "60\n"}},
     true},
    {"bless still fails a tool that misbehaves, and lists what it wrote",
     R"([ "$1" = foobar ] && { echo foobar >&2; exit 12; })",
     {},
     {{"GOLDEN_VESK_BLESS", "1"}},
     {"golden_unknown_cmd"},
     101,
     one_failure("golden_unknown_cmd", "bless: wrote tests/golden/vesk/unknown_cmd.exitcode\n",
                 "unknown_cmd stderr should contain 'Usage:', got: foobar\n") +
         "bless: 1 golden file changed, to review with `git diff tests/golden`:\n"
         "    tests/golden/vesk/unknown_cmd.exitcode\n",
     {{"unknown_cmd.exitcode", "12\n"}}},
    {"bless leaves files that already hold the results as they are",
     "",
     {{"setup.exitcode", " +6 \r\n"}, {"list_empty.stdout", ""}},
     {{"GOLDEN_VESK_BLESS", "1"}},
     {"golden_list_empty", "golden_setup"},
     0,
     "\nrunning 2 tests\n"
     "test golden_list_empty ... ok\n"
     "test golden_setup ... ok\n"
     "\ntest result: ok. 2 passed; 0 failed; 0 ignored; 0 measured; 7 filtered out; "
     "finished in <time>s\n\n"
     "bless: no golden file changed\n",
     {},
     true},
    {"bless that cannot write fails and leaves no temporary file",
     R"([ "$1" = list ] && { printf 'a\n'; echo No vesks. >&2; exit 0; })",
     {{"list_empty.stdout", std::nullopt}},  // made a directory below
     {{"GOLDEN_VESK_BLESS", "1"}},
     {"golden_list_empty"},
     101,
     one_failure("golden_list_empty", "",
                 "Failed to write " + (golden_dir() / "list_empty.stdout").string() +
                     ": Is a directory (os error 21)") +
         "bless: no golden file changed\n",
     {}},
    {"bless refuses where CI is set",
     kSetupExits60,
     {},
     {{"GOLDEN_VESK_BLESS", "1"}, {"CI", ""}},
     {"golden_list_empty", "golden_setup"},
     101,
     "\nrunning 2 tests\n"
     "test golden_list_empty ... FAILED\n"
     "test golden_setup ... FAILED\n"
     "\nfailures:\n"
     "\n---- golden_list_empty stdout ----\n"
     "\nthread 'golden_list_empty' (<tid>) panicked at tests/golden_vesk.cpp:<pos>:\n" +
         kBlessRefused +
         "\nnote: run with `BACKTRACE_MODE=1` environment variable to display a backtrace\n"
         "\n---- golden_setup stdout ----\n"
         "\nthread 'golden_setup' (<tid>) panicked at tests/golden_vesk.cpp:<pos>:\n" +
         kBlessRefused +
         "\n\n\nfailures:\n"
         "    golden_list_empty\n"
         "    golden_setup\n"
         "\ntest result: FAILED. 0 passed; 2 failed; 0 ignored; 0 measured; 7 filtered out; "
         "finished in <time>s\n\n",
     {}},
};

using FileStates = std::map<std::string, std::pair<std::string, fs::file_time_type>>;

FileStates golden_file_states() {
  FileStates states;
  for (const auto& entry : fs::directory_iterator(golden_dir())) {
    const std::string name = entry.path().filename().string();
    states[name] = {entry.is_regular_file() ? read_file(entry.path()) : "(not a file)",
                    fs::last_write_time(entry.path())};
  }
  return states;
}

TEST_F(ScenarioTest, BlessAndDiffModesThroughTheBuiltSuite) {
  // The runner's own variables would change the report.
  std::deque<ScopedEnv> runner_variables;
  for (const char* name : {"TEST_NOCAPTURE", "TEST_THREADS", "TEST_SHUFFLE", "TEST_SHUFFLE_SEED",
                           "TEST_BOOTSTRAP", "BACKTRACE_MODE"}) {
    runner_variables.emplace_back(name, std::nullopt);
  }
  for (const ModeCase& c : kModeCases) {
    SCOPED_TRACE(c.what);
    reset_sandbox();
    fake_tool(c.tool);
    for (const auto& [name, bytes] : c.golden) {
      fs::remove(golden_dir() / name);
      if (bytes) write_file(golden_dir() / name, *bytes);
    }
    if (c.what.starts_with("bless that cannot write")) {
      fs::create_directory(golden_dir() / "list_empty.stdout");
    }
    // An hour old, so that a file written anew shows in its time.
    for (const auto& entry : fs::directory_iterator(golden_dir())) {
      fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    FileStates expected = golden_file_states();
    for (const auto& [name, bytes] : c.written) expected[name].first = bytes;

    const SuiteRun run = run_sandbox_suite(c.arguments, c.variables);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.output, c.output)
        << text_diff::unified_diff(c.output, run.output, "expected", "actual");

    const FileStates after = golden_file_states();
    for (const auto& [name, state] : expected) {
      const auto found = after.find(name);
      ASSERT_NE(found, after.end()) << name;
      EXPECT_EQ(found->second.first, state.first) << name;
      if (c.written.contains(name)) {
        EXPECT_NE(found->second.second, state.second) << name << " is not written anew";
      } else {
        EXPECT_EQ(found->second.second, state.second) << name << " is written anew";
      }
    }
    EXPECT_EQ(after.size(), expected.size()) << "files appeared in the golden directory";

    if (c.plain_run_passes_after) {
      const SuiteRun plain = run_sandbox_suite(c.arguments, {});
      EXPECT_EQ(plain.status, 0) << plain.output;
    }
  }
}

// --- golden files that are no regular files; bless runs cut short ----------

// Runs the scenario on a thread of its own, so that one that waits fails
// the test instead of hanging it: each open that waits on a named pipe at
// `golden` is then released by opening it for both reading and writing.
std::optional<Stop> run_scenario_without_hanging(std::string_view name, const fs::path& golden) {
  auto running = std::async(std::launch::async, [name] {
    const runner::TestEntry& entry = entry_named(name);
    return test_support::stop_of([&] { (void)entry.test_fn(); });
  });
  if (running.wait_for(std::chrono::seconds(20)) == std::future_status::timeout) {
    ADD_FAILURE() << "the scenario waits";
    do {
      const int releaser = ::open(golden.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      if (releaser >= 0) ::close(releaser);
    } while (running.wait_for(std::chrono::milliseconds(100)) == std::future_status::timeout);
  }
  return running.get();
}

// A twin of the memory device with this minor number (3 the null device, 7
// the full one) at `path`; false where this process may not make device
// nodes, or may not open them there (a file system mounted nodev).
bool make_device(const std::string& path, unsigned minor_number) {
  if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor_number)) != 0) return false;
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

enum class OddGolden { NamedPipe, NullDevice, LinkOutside };

struct OddGoldenCase {
  std::string what;
  std::string file;  // in the golden directory
  OddGolden entry;
  bool bless;
  std::string error;  // after "Failed to read <path>: "; "" when the scenario passes
};

const OddGoldenCase kOddGoldenCases[] = {
    {"a named pipe, compared", "stop_all.exitcode", OddGolden::NamedPipe, false,
     "a named pipe, not a regular file"},
    {"a named pipe, blessed", "stop_all.exitcode", OddGolden::NamedPipe, true,
     "a named pipe, not a regular file"},
    {"a device that reads as empty, compared", "list_empty.stdout", OddGolden::NullDevice, false,
     "a device, not a regular file"},
    {"a device, blessed", "list_empty.stdout", OddGolden::NullDevice, true,
     "a device, not a regular file"},
    {"a link to a file outside, blessed: the link is replaced, its target never written",
     "stop_all.exitcode", OddGolden::LinkOutside, true, ""},
};

TEST_F(ScenarioTest, GoldenFilesThatAreNoRegularFilesFailToReadAndStayAsTheyAre) {
  const fs::path outside = scratch_.path() / "outside";
  for (const OddGoldenCase& c : kOddGoldenCases) {
    SCOPED_TRACE(c.what);
    reset_sandbox();
    fake_tool();
    write_file(outside, "99\n");
    const fs::path golden = golden_dir() / c.file;
    fs::remove(golden);
    bool made = true;
    switch (c.entry) {
      case OddGolden::NamedPipe: made = ::mkfifo(golden.c_str(), 0600) == 0; break;
      case OddGolden::NullDevice: made = make_device(golden.string(), 3); break;
      case OddGolden::LinkOutside: fs::create_symlink(outside, golden); break;
    }
    if (!made) {
      std::cout << "skipped (cannot make the entry here): " << c.what << "\n";
      continue;
    }
    const fs::file_status before = fs::symlink_status(golden);
    std::optional<ScopedEnv> bless;
    if (c.bless) bless.emplace("GOLDEN_VESK_BLESS", "1");
    const std::string scenario = "golden_" + c.file.substr(0, c.file.find('.'));
    const std::optional<Stop> stop = run_scenario_without_hanging(scenario, golden);
    if (c.error.empty()) {
      EXPECT_FALSE(stop) << stop->message;
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(golden)));
      EXPECT_EQ(read_file(golden), "9\n");
    } else {
      ASSERT_TRUE(stop);
      EXPECT_EQ(stop->message, "Failed to read " + golden.string() + ": " + c.error);
      EXPECT_EQ(fs::symlink_status(golden).type(), before.type());
    }
    EXPECT_EQ(read_file(outside), "99\n");
  }
}

// Starts the sandbox suite in bless mode for the one scenario, its output
// into a file; gives its process id.
pid_t start_blessing(const std::string& scenario, const fs::path& output) {
  const ScopedEnv bless("GOLDEN_VESK_BLESS", "1");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<std::string> arguments = {GOLDEN_VESK_SANDBOX_SUITE, "--exact", scenario};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int started =
      ::posix_spawn(&pid, GOLDEN_VESK_SANDBOX_SUITE, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) throw std::system_error(started, std::generic_category(), "posix_spawn");
  return pid;
}

// Whether the process holds a file in the golden directory other than the
// golden file itself: the new file being written, named or not. False once
// the process has ended.
bool writes_into(pid_t pid, const fs::path& directory, const fs::path& golden) {
  std::error_code error;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const fs::path target = fs::read_symlink(fd.path(), error);
    if (error) continue;
    const std::string text = target.string();
    if (text.starts_with(directory.string() + "/") && target != golden) return true;
  }
  return false;
}

// The bless run writes a large golden file; SIGINT and SIGTERM end it after
// its clean-up, SIGKILL ends it at once. Either way the golden directory
// holds what it held before, and nothing else.
TEST_F(ScenarioTest, ABlessRunCutShortWhileWritingLeavesNothingInTheGoldenDirectory) {
  const std::string kLarge = "yes 0123456789abcdefghijklmnopqrstuvwxyz | head -c 67108864";
  for (const int signal : {SIGINT, SIGTERM, SIGKILL}) {
    SCOPED_TRACE(::strsignal(signal));
    reset_sandbox();
    fake_tool("[ \"$1\" = list ] && { " + kLarge + "; echo No vesks. >&2; exit 0; }");
    const fs::path golden = golden_dir() / "list_empty.stdout";
    const FileStates before = golden_file_states();
    // The signal must come while the file is written: when it came too
    // late (the file is in place) or the run ended first, try again.
    bool caught = false;
    for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
      const pid_t pid = start_blessing("golden_list_empty", scratch_.path() / "output");
      bool writing = false;
      int status = 0;
      while (!(writing = writes_into(pid, golden_dir(), golden))) {
        if (::waitpid(pid, &status, WNOHANG) == pid) break;
      }
      if (!writing) {
        if (read_file(golden).empty()) {
          ADD_FAILURE() << "the run ended without writing:\n"
                        << read_file(scratch_.path() / "output");
          break;
        }
        write_file(golden, "");
        continue;
      }
      ::kill(pid, signal);
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
      caught = read_file(golden).empty();
      if (!caught) write_file(golden, "");
    }
    EXPECT_TRUE(caught) << "no attempt caught the run while it wrote";
    // A killed run cannot remove its isolated home; the others do.
    if (signal == SIGKILL) {
      for (const auto& home : fs::directory_iterator(tmp_.path())) fs::remove_all(home.path());
    }
    const FileStates after = golden_file_states();
    std::vector<std::string> names;
    for (const auto& [name, state] : after) {
      names.push_back(name);
      if (before.contains(name)) {
        EXPECT_EQ(state.first, before.at(name).first) << name;
      }
    }
    std::vector<std::string> names_before;
    for (const auto& [name, state] : before) names_before.push_back(name);
    EXPECT_EQ(names, names_before) << "nothing left beside the golden files";
  }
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
    EXPECT_EQ(entry.kind, runner::EntryKind::Test) << info.name;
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
