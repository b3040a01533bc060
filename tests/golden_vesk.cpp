// The golden scenarios of vesk: each runs the tool in an isolated home and
// checks what it did against the golden files in tests/golden/vesk/. Below
// them, the table that registers them with the runner; its source positions
// record where each scenario's name stands in this file.
#include <cstdint>

#include "tests/golden_table.hpp"
#include "tests/vesk_fixture.hpp"

namespace {

using golden::check_exit_code;
using golden::check_file;
using golden::check_stderr;
using golden::check_stdout;
using golden::CommandResult;
using golden::isolated_home;
using golden::IsolatedHome;
using golden::pipeline_command;
using golden::run;
using golden::run_ignoring_result;
using golden::tool_command;

void golden_list_empty() {
  const IsolatedHome home = isolated_home();
  CommandResult result = run(tool_command(home).arg("list"), "failed to run vesk.sh list");
  check_exit_code(result, "list_empty");
  // Read only now: with a wrong exit code the golden output is never looked at.
  check_stdout(result, "list_empty");
  check_stderr(result, "No vesks.", "list_empty stderr should contain 'No vesks.'");
}

void golden_unknown_cmd() {
  const IsolatedHome home = isolated_home();
  const CommandResult result =
      run(tool_command(home).arg("foobar"), "failed to run vesk.sh foobar");
  check_exit_code(result, "unknown_cmd");
  check_stderr(result, "foobar", "unknown_cmd stderr should mention 'foobar'");
  check_stderr(result, "Usage:", "unknown_cmd stderr should contain 'Usage:'");
}

void golden_stop_nonexistent() {
  const IsolatedHome home = isolated_home();
  const CommandResult result =
      run(tool_command(home).args({"stop", "nosuchid"}), "failed to run vesk.sh stop nosuchid");
  check_exit_code(result, "stop_nonexistent");
  check_stderr(result, "STOPPED:nosuchid",
               "stop_nonexistent stderr should contain 'STOPPED:nosuchid'");
}

void golden_cleanup_session_empty() {
  const IsolatedHome home = isolated_home();
  const CommandResult result =
      run(tool_command(home).arg("cleanup-session"), "failed to run vesk.sh cleanup-session");
  check_exit_code(result, "cleanup_session_empty");
}

void golden_session_resume_empty() {
  const IsolatedHome home = isolated_home();
  const CommandResult result =
      run(tool_command(home).arg("session-resume"), "failed to run vesk.sh session-resume");
  check_exit_code(result, "session_resume_empty");
}

void golden_setup() {
  const IsolatedHome home = isolated_home();
  const CommandResult result =
      run(tool_command(home).args({"setup", "testid"}), "failed to run vesk.sh setup testid");
  check_exit_code(result, "setup");
  check_stderr(result, "READY:testid", "setup stderr should contain 'READY:testid'");
  check_file(home, ".kiv/veskery/testid/ready");
}

void golden_deliver() {
  const IsolatedHome home = isolated_home();
  // Only a failure to start the preparation matters; how it ended does not.
  run(tool_command(home).args({"setup", "recvr"}), "setup recvr failed");
  const CommandResult result =
      run(pipeline_command(home, "hello world", "recvr", "senderid"), "deliver failed");
  check_exit_code(result, "deliver");
  check_stderr(result, "SENT:recvr", "deliver stderr should contain 'SENT:recvr'");
  run_ignoring_result(tool_command(home).args({"stop", "recvr"}));
}

void golden_deliver_no_target() {
  const IsolatedHome home = isolated_home();
  const CommandResult result =
      run(pipeline_command(home, "msg", "nosuchid", "fromid"), "deliver_no_target failed");
  check_exit_code(result, "deliver_no_target");
  check_stderr(result, "NO_PERCH:nosuchid",
               "deliver_no_target stderr should contain 'NO_PERCH:nosuchid'");
}

void golden_stop_all() {
  const IsolatedHome home = isolated_home();
  const CommandResult result =
      run(tool_command(home).args({"stop", "--all"}), "failed to run vesk.sh stop --all");
  check_exit_code(result, "stop_all");
}

// A scenario's row: an integration test whose position is where its name
// stands in this file, on the project-relative path the reports show.
template <auto Body>
runner::TestEntry scenario(const char* name, std::uint32_t line, std::uint32_t column) {
  const std::string source = golden::registered_source_path("tests/golden_vesk.cpp");
  return runner::of_kind(runner::test<Body>(name, {source.c_str(), line, column}),
                         runner::TestKind::Integration);
}

}  // namespace

namespace golden {

const runner::TestEntry registration_table[kScenarioCount] = {
    scenario<&golden_cleanup_session_empty>("golden_cleanup_session_empty", 51, 6),
    scenario<&golden_deliver>("golden_deliver", 74, 6),
    scenario<&golden_deliver_no_target>("golden_deliver_no_target", 85, 6),
    scenario<&golden_list_empty>("golden_list_empty", 24, 6),
    scenario<&golden_session_resume_empty>("golden_session_resume_empty", 58, 6),
    scenario<&golden_setup>("golden_setup", 65, 6),
    scenario<&golden_stop_all>("golden_stop_all", 94, 6),
    scenario<&golden_stop_nonexistent>("golden_stop_nonexistent", 42, 6),
    scenario<&golden_unknown_cmd>("golden_unknown_cmd", 33, 6),
};

}  // namespace golden
