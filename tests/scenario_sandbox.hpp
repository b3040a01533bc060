// What the scenario tests share: a sandbox project directory that each test
// fills with golden files and a fake tool at the default tool path, the
// nine scenarios as the tests expect them to behave, and the suite built for
// the sandbox, run whole.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runner/runner.hpp"
#include "test_aids/file_states.hpp"
#include "tests/fake_tool/behaviour.hpp"
#include "tests/test_support.hpp"

namespace golden::sandbox {

struct StderrCheck {
  std::string marker;
  std::string head;  // the message before ", got: "
};

struct Scenario {
  std::string name;
  std::string case_name;
  std::string start_message;
  std::string command;  // the main command's arguments, joined by spaces
  int golden_code;      // what the sandbox's <case>.exitcode holds
  std::vector<StderrCheck> stderr_checks;
};

// The nine scenarios, with distinct golden codes, so that a scenario reading
// another's file shows.
extern const std::vector<Scenario> kScenarios;

const Scenario& scenario_named(std::string_view name);

// The registered scenario of that name.
const runner::TestEntry& entry_named(std::string_view name);

// Each entry of the golden directory: its bytes ("(not a file)" for what is
// no regular file) and its modification time.
using FileStates = test_aids::FileStates;
FileStates golden_file_states();

// The scenarios' source, line by line.
std::vector<std::string> source_lines();

// The line of the first statement in the scenario's body that contains the
// snippet: where a stop from that statement must be reported.
std::uint32_t line_in_scenario(std::string_view name, std::string_view snippet);

// Everything a well-behaved tool does for one call, keyed by its arguments:
// the stderr markers and the golden exit code of each scenario's main
// command, the ready file of setup, and success for anything else.
fake_tool::Behaviour behaving_tool();

// The message of an exit-code check that saw `actual`.
std::string exit_code_mismatch(const Scenario& s, int actual);

class ScenarioTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_sandbox(); }
  void TearDown() override;

  // Golden files with the scenarios' codes and an empty standard output;
  // no tool yet.
  static void reset_sandbox();

  std::filesystem::path log_path() const { return scratch_.path() / "calls.log"; }
  std::string log() const;

  // The fake tool at the default tool path: logs "tool: <arguments>" for
  // every call, follows `first`, then behaves.
  void install_tool(const fake_tool::Behaviour& first = {}) const;

  // A second fake tool outside the sandbox, for VESK_BINARY, logging
  // "override: <arguments>".
  std::filesystem::path install_override(const fake_tool::Behaviour& first = {}) const;

  // The sandbox as the real project has it: the stand-in and its golden
  // files.
  static void use_stand_in();

  // Runs the scenario as the runner would: its stop, or nullopt when it
  // passed.
  static std::optional<test_support::Stop> run_scenario(std::string_view name);

  test_aids::ScratchDirectory scratch_;  // made before the temporary directory moves
  test_support::FreshTmpdir tmp_;
  test_aids::ScopedVariable no_override_{"VESK_BINARY", std::nullopt};
  // The checks compare, whatever the caller's environment says.
  test_aids::ScopedVariable no_bless_{"GOLDEN_VESK_BLESS", std::nullopt};
  test_aids::ScopedVariable no_diff_{"GOLDEN_VESK_DIFF", std::nullopt};
  test_aids::ScopedVariable no_ci_{"CI", std::nullopt};

 private:
  fake_tool::Behaviour logging_tool(std::string_view tag, const fake_tool::Behaviour& first) const;
};

// A run of the suite built for the sandbox, with one test thread and these
// variables added: its exit status and its standard output and standard
// error as one stream, with thread ids, source positions and the time
// masked, and on Windows the system's messages (test_support::masked).
struct SuiteRun {
  int status = -1;
  std::string output;
};

SuiteRun run_sandbox_suite(const std::vector<std::string>& arguments,
                           const std::vector<std::pair<std::string, std::string>>& variables);

}  // namespace golden::sandbox
