/*
 * Builds the sandbox in which registered scenarios meet a fake tool. The rows of kScenarios feed
 * both sides: reset_sandbox writes each golden code to a file, and behaving_tool makes the fake
 * tool exit with the same code, so an untouched sandbox agrees with itself. A test then installs a
 * tool, optionally with steps of its own placed first, and run_scenario calls the registered entry
 * in this process and hands back its stop. run_sandbox_suite instead starts the separately built
 * suite and masks whatever varies between runs. The sandbox directories are shared paths, so each
 * test begins by emptying them.
 */
#include "tests/scenario_sandbox.hpp"

#include <algorithm>
#include <fstream>
#include <regex>
#include <stdexcept>

#include "tests/e2e/run_program.hpp"
#include "tests/fake_tool/install.hpp"
#include "tests/golden_table.hpp"
#include "tests/platform/paths.hpp"
#include "tests/vesk_fixture.hpp"

#ifndef GOLDEN_VESK_SOURCE
#error "GOLDEN_VESK_SOURCE must name tests/golden_vesk.cpp"
#endif
#ifndef GOLDEN_VESK_GOLDEN_DIR
#error "GOLDEN_VESK_GOLDEN_DIR must name the project's golden files"
#endif
#ifndef GOLDEN_VESK_STANDIN
#error "GOLDEN_VESK_STANDIN must name the built stand-in"
#endif
#ifndef GOLDEN_VESK_SANDBOX_SUITE
#error "GOLDEN_VESK_SANDBOX_SUITE must name the suite built for the sandbox"
#endif

namespace golden::sandbox {

namespace fs = std::filesystem;
using fake_tool::Behaviour;
using fake_tool::Steps;
using test_support::text_of;
using test_support::write_file;

// The name finds the registered entry, while case_name forms the golden file's name: golden_setup
// reads setup.exitcode. The vector is filled at run time before main, so a static initialiser in
// another file must not count on it.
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
  const auto found = std::find_if(kScenarios.begin(), kScenarios.end(),
                                  [name](const Scenario& s) { return s.name == name; });
  // A misspelt name stops the test here instead of dereferencing the end iterator.
  if (found == kScenarios.end()) throw std::runtime_error("no scenario " + std::string(name));
  return *found;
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

// Keeping the modification time beside the bytes lets a test notice a file rewritten with
// identical content. Subdirectories are not entered, and a missing golden directory throws.
FileStates golden_file_states() {
  FileStates states;
  for (const auto& entry : fs::directory_iterator(golden_dir())) {
    const std::string name = text_of(entry.path().filename());
    states[name] = {
        entry.is_regular_file() ? test_support::read_file(entry.path()) : "(not a file)",
        fs::last_write_time(entry.path())};
  }
  return states;
}

std::uint32_t line_in_scenario(std::string_view name, std::string_view snippet) {
  const std::vector<std::string> lines = source_lines();
  for (std::size_t i = entry_named(name).info.start_line; i < lines.size() && lines[i] != "}";
       ++i) {
    // The index is turned back into a line number counted from 1.
    if (lines[i].find(snippet) != std::string::npos) return static_cast<std::uint32_t>(i + 1);
  }
  // Zero means the snippet was not found, since no line has that number.
  return 0;
}

Behaviour behaving_tool() {
  Behaviour tool;
  for (const Scenario& s : kScenarios) {
    Steps steps;
    // Each marker becomes a whole line of standard error, such as "vesk: STOPPED:nosuchid", so a
    // check has to find it inside longer text.
    for (const StderrCheck& check : s.stderr_checks) steps.err("vesk: " + check.marker + "\n");
    // Only setup leaves something on disk besides its output and exit code.
    if (s.case_name == "setup") steps.touch("KIV_HOME", "veskery/testid/ready");
    tool.on(s.command, steps.exit(s.golden_code));
  }
  return tool;
}

// The tool's actual code stands on the left and the golden one on the right. For setup exiting
// with 1, the lines read "left: 1" and "right: 6".
std::string exit_code_mismatch(const Scenario& s, int actual) {
  return "assertion `left == right` failed: exit code mismatch for " + s.case_name +
         "\n  left: " + std::to_string(actual) + "\n right: " + std::to_string(s.golden_code);
}

void ScenarioTest::TearDown() {
  // The temporary directory still exists here, because the fixture's members are destroyed only
  // after TearDown. A directory that cannot be listed fails the check too, as leftovers then
  // returns the error text.
  EXPECT_EQ(tmp_.leftovers(), "") << "an isolated home was left behind";
}

void ScenarioTest::reset_sandbox() {
  // The whole project goes, so no tool or golden file of an earlier test can influence this one.
  fs::remove_all(project_dir());
  fs::create_directories(golden_dir());
  for (const Scenario& s : kScenarios) {
    write_file(golden_dir() / (s.case_name + ".exitcode"), std::to_string(s.golden_code) + "\n");
  }
  write_file(golden_dir() / "list_empty.stdout", "");
  // Only the tool's directory is made, ready for install_tool or use_stand_in to put a program
  // there.
  fs::create_directories(default_tool_path().parent_path());
}

std::string ScenarioTest::log() const {
  // No log file means that no tool was called, which reads as an empty log instead of an error
  // from read_file.
  return fs::exists(log_path()) ? test_support::read_file(log_path()) : "";
}

Behaviour ScenarioTest::logging_tool(std::string_view tag, const Behaviour& first) const {
  Behaviour tool;
  // Both tools write to one log under different tags, so a test can tell from it which of them was
  // called.
  tool.always(Steps().log(text_of(log_path()), tag));
  return tool.then(first).then(behaving_tool());
}

void ScenarioTest::install_tool(const Behaviour& first) const {
  fake_tool::install(default_tool_path(), logging_tool("tool", first));
}

fs::path ScenarioTest::install_override(const Behaviour& first) const {
  // It lies in the scratch directory rather than the project, so the default tool can be installed
  // beside it without either replacing the other.
  fs::path tool = test_support::program_path(scratch_.path(), "override");
  fake_tool::install(tool, logging_tool("override", first));
  return tool;
}

// Each file removed first: mingw-w64's copy_file refuses to overwrite,
// whatever its options say.
void ScenarioTest::use_stand_in() {
  // A copy: the tool is at its place in the sandbox as in the project.
  fs::remove(default_tool_path());
  fs::copy_file(golden::platform::utf8_path(GOLDEN_VESK_STANDIN), default_tool_path());
  for (const auto& entry :
       fs::directory_iterator(golden::platform::utf8_path(GOLDEN_VESK_GOLDEN_DIR))) {
    // Golden files with the same name replace those from reset_sandbox; others written there stay.
    const fs::path copy = golden_dir() / entry.path().filename();
    fs::remove(copy);
    fs::copy_file(entry.path(), copy);
  }
}

std::optional<test_support::Stop> ScenarioTest::run_scenario(std::string_view name) {
  const runner::TestEntry& entry = entry_named(name);
  runner::TestResult returned;
  // When the entry throws, the assignment never happens and returned stays empty, so the caught
  // stop is what counts.
  auto stop = test_support::stop_of([&] { returned = entry.test_fn(); });
  if (returned) return test_support::Stop{*returned, "", 0};
  return stop;
}

SuiteRun run_sandbox_suite(const std::vector<std::string>& arguments,
                           const std::vector<std::pair<std::string, std::string>>& variables) {
  e2e::ProgramCall call{.path = GOLDEN_VESK_SANDBOX_SUITE,
                        .arguments = {"--test-threads", "1"},
                        .name = std::nullopt,
                        .environment = {},
                        .wiring = e2e::OutputWiring::ErrIntoOut};
  // The caller's arguments follow the fixed ones, which keep the tests on one thread so that their
  // output comes in a steady order.
  call.arguments.insert(call.arguments.end(), arguments.begin(), arguments.end());
  for (const auto& [name, value] : variables) call.environment.emplace_back(name, value);
  const e2e::ProgramResult result = e2e::run_program(call);
  std::string output = result.out;
  // Each pattern keeps the words around the varying part: "finished in 0.03s" becomes "finished in
  // <time>s", so a change of wording still shows in a comparison.
  output = std::regex_replace(output, std::regex(R"(\(\d+\) panicked)"), "(<tid>) panicked");
  output = std::regex_replace(output, std::regex(R"(golden_vesk\.cpp:\d+:\d+:)"),
                              "golden_vesk.cpp:<pos>:");
  output =
      std::regex_replace(output, std::regex(R"(finished in \d+\.\d+s)"), "finished in <time>s");
  // A program that ended without an exit code is reported as -1.
  return {result.exit_code.value_or(-1), test_support::masked(output)};
}

}  // namespace golden::sandbox
