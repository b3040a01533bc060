/*
 * Ends a dying process in a set order: the thread's captured output, a failure report built from
 * the exception in flight, the cut-short cleanups, then the terminate handler that stood before.
 * Installing saves that earlier handler in a file-level variable, which both the report and the
 * removal read. The flag beside it keeps a second install from saving this handler as its own
 * predecessor.
 */
#include "runner/terminate_hook.hpp"

#include <cstdlib>
#include <exception>
#include <string>

#include "runner/capture.hpp"
#include "runner/cut_short.hpp"
#include "runner/execution.hpp"
#include "runner/failure_report.hpp"
#include "runner/platform/backtrace.hpp"
#include "runner/platform/console.hpp"
#include "runner/platform/exception_type.hpp"
#include "runner/platform/thread.hpp"

namespace runner {
namespace {

std::terminate_handler previous_handler = nullptr;
bool installed = false;

struct Ending {
  std::string message;
  SourceLocation where{"<unknown>", 0, 0};
};

// Rethrowing is how the type of the current exception is found. Only a TestFailure brings its own
// source location; the other endings keep the default `<unknown>` at 0:0.
Ending describe_current_exception() {
  const std::exception_ptr current = std::current_exception();
  if (!current) return {"the process is ending without an active exception"};
  try {
    std::rethrow_exception(current);
  } catch (const TestFailure& failure) {
    return {failure.message(), failure.where()};
  } catch (const std::exception& error) {
    return {error.what()};
  } catch (...) {  // any other value: only its type can be told
    return {"thrown value of type `" + platform::current_exception_type_name() + "`"};
  }
}

[[noreturn]] void report_then_end() {
  // Nothing else is printed after the failure this reports.
  platform::hold_console_until_exit();
  // Best effort throughout: the process is ending and has nowhere else to
  // report a failed write.
  if (const auto captured = captured_so_far()) (void)platform::write_stdout(*captured);
  const Ending ending = describe_current_exception();
  (void)platform::write_stderr(failure_report(current_thread_name(),
                                              platform::current_os_thread_id(), ending.where,
                                              ending.message, platform::capture_frames()));
  run_cut_short_cleanups();
  if (previous_handler != nullptr) previous_handler();
  // Reached with no earlier handler, or when that handler returned, since a terminate handler must
  // not return.
  std::abort();
}

}  // namespace

void install_terminate_hook() {
  if (installed) return;
  previous_handler = std::set_terminate(&report_then_end);
  installed = true;
}

void remove_terminate_hook() {
  if (!installed) return;
  std::set_terminate(previous_handler);
  installed = false;
}

}  // namespace runner
