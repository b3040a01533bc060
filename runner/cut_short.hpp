// A run cut short: the process ends while tests may still be running (an
// interrupt, --fail-fast leaving tests behind, an I/O error on the report,
// a test that calls exit). What tests hold outside the process (child
// processes, temporary directories) is released first, through the
// cleanups that suites register with at_cut_short; and the tests that are
// still running are known, to name them.
#pragma once

#include <string>
#include <vector>

namespace runner {

// Runs every registered cleanup, once per process: a second caller waits
// until the first has finished, then returns.
void run_cut_short_cleanups() noexcept;

// The one way the runner ends the process: runs the cleanups, flushes
// standard output and ends the process at once. Static destructors do not
// run: workers abandoned by --fail-fast may still be running, and must not
// race them.
[[noreturn]] void exit_process(int status);

// Marks a test as running from its start until it hands its completion
// over. The name must outlive the mark.
class RunningTest {
 public:
  explicit RunningTest(const std::string& name);
  ~RunningTest();
  RunningTest(const RunningTest&) = delete;
  RunningTest& operator=(const RunningTest&) = delete;

 private:
  const std::string* name_;
};

// The names of the tests running now, sorted.
std::vector<std::string> running_test_names();

// Whether any test is running now.
bool any_test_running() noexcept;

// From now on, a normal exit of the process (a call to exit, a return from
// main) while tests are running ends the process with status 101 instead,
// after a line on standard error that names them.
void refuse_exit_while_tests_run();

// The line that names the tests an exit cut short, line feed included.
std::string exit_while_running_line(const std::vector<std::string>& names);

}  // namespace runner
