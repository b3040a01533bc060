// A plain entry until the runner's flow lands: runs every test function in
// table order on the calling thread and ends with 0 or 101.
#include <exception>
#include <string>

#include "runner/exit_status.hpp"
#include "runner/platform/console.hpp"
#include "runner/runner.hpp"

namespace runner {

void run_test_table(std::span<const TestEntry> table, int /*argc*/, char** /*argv*/) {
  bool any_failed = false;
  for (const TestEntry& entry : table) {
    if (entry.kind != EntryKind::TestFn) continue;
    std::string line = "test " + entry.info.name + " ... ";
    std::string failure;
    try {
      if (auto message = entry.test_fn()) failure = *message;
    } catch (const TestFailure& stop) {
      failure = std::string(stop.where().file) + ":" + std::to_string(stop.where().line) + ": " +
                stop.message();
    } catch (const std::exception& error) {
      failure = error.what();
    } catch (...) {  // any thrown value fails the test, never the run
      failure = "non-text failure";
    }
    any_failed = any_failed || !failure.empty();
    line += failure.empty() ? "ok\n" : "FAILED\n" + failure + "\n";
    (void)platform::write_stdout(line);  // best effort until the reports land
  }
  if (any_failed) exit_process(kExitFailure);
}

}  // namespace runner
