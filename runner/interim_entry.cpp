// A plain entry until the runner's flow lands: reads the command line, shows
// the help or the option error, else runs every test function in table order
// on the calling thread and ends with 0 or 101.
#include <exception>
#include <string>
#include <vector>

#include "runner/exit_status.hpp"
#include "runner/platform/console.hpp"
#include "runner/runner.hpp"
#include "runner/settings.hpp"

namespace runner {

void run_test_table(std::span<const TestEntry> table, int argc, char** argv) {
  std::vector<std::string> arguments;
  arguments.reserve(argc > 0 ? static_cast<std::size_t>(argc) : 0);
  for (int i = 0; i < argc && argv[i] != nullptr; ++i) arguments.emplace_back(argv[i]);

  const ParseOutcome outcome = parse_run_settings(arguments);
  if (std::holds_alternative<HelpShown>(outcome)) return;
  if (const auto* error = std::get_if<OptionError>(&outcome)) {
    // The process ends with the failure status either way; a failed write has
    // nowhere else to go.
    (void)platform::write_stderr("error: " + error->text + "\n");
    exit_process(kExitFailure);
  }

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
