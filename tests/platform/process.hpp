// Runs a child process to its end and collects what it wrote: the seam
// through which the suite starts the tool under test and the shell.
#pragma once

#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace golden::platform {

struct ProcessRequest {
  // A program named without a directory is looked up on the search path.
  std::string program;
  std::vector<std::string> args;
  // Added to the inherited environment in this order, each replacing an
  // inherited variable of the same name; nothing inherited is removed.
  std::vector<std::pair<std::string, std::string>> added_env;
};

struct ProcessResult {
  // The exit status; -1 for a child ended by a signal. On Windows the
  // process's 32-bit exit code read as signed (0xC0000005 is -1073741819).
  int exit_code = -1;
  std::string stdout_bytes;
  std::string stderr_bytes;
};

// Starts the program with an empty standard input, drains its standard
// output and standard error together until both end, then waits for it, with
// no time limit. A failed read leaves that output empty and is no error. The
// error is the one of starting the child or of waiting for it; the child is
// always reaped before this returns. Each child starts a process group of
// its own (on Windows a job object), which end_running_children ends. On
// Windows the job also ends, with all in it, when this process is ended from
// outside while the child runs; what the child leaves running once it has
// exited is left alone. No child inherits another's pipe ends, however many
// run at once.
std::error_code run_process(const ProcessRequest& request, ProcessResult& result);

// Ends every child that run_process is running, with every process left in
// its process group or job, and returns once each child is gone. From then on
// run_process starts nothing and fails with "operation canceled". For a
// process that ends while children run. Once per process, and not after
// stop_running_children.
void end_running_children() noexcept;

// end_running_children in two steps, for a process with work that must not
// wait on a child slow to go: the first sends the end and returns at once,
// the second returns once each child is gone. Each once per process, in this
// order, on one thread.
void stop_running_children() noexcept;
void wait_for_stopped_children() noexcept;

// The extension of programs: ".exe" on Windows, none elsewhere.
const char* executable_suffix();

}  // namespace golden::platform
