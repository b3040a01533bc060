/*
 * Runs one command and checks its exit code, then its two output streams.
 */
#include "bench/work_body.hpp"

#include "tests/vesk_fixture.hpp"

namespace bench {

void list_in_isolated_home() {
  // A fresh home per call keeps concurrent bodies apart.
  const golden::IsolatedHome home = golden::isolated_home();
  golden::CommandResult result =
      golden::run(golden::tool_command(home).arg("list"), "failed to run vesk list");
  golden::check_exit_code(result, "list_empty");
  golden::check_stdout(result, "list_empty");
  golden::check_stderr(result, "No vesks.", "list stderr should contain 'No vesks.'");
}

}  // namespace bench
