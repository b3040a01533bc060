// The report written when a thread stops with a failure: a failing test's,
// or the runner's own fatal stop on the main thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/runner.hpp"

namespace runner {

enum class BacktraceMode { Note, Short, Full };

// BACKTRACE_MODE, read once per process: unset or "0" gives Note, "full"
// gives Full, anything else Short.
BacktraceMode backtrace_mode();

// The whole report: a line feed, "thread '<name>' (<id>) panicked at
// <file>:<line>:<col>:", the message and a line feed, then by the backtrace
// mode the one-time note (first report of the process only) or a trace of
// `frames`.
std::string failure_report(std::string_view thread_name, std::uint64_t os_thread_id,
                           const SourceLocation& where, std::string_view message,
                           const std::vector<void*>& frames);

// The same report made of the message in place: the head goes in front of
// it and the rest after it, so that a message built in a
// failure_message_buffer becomes its report without being copied.
void wrap_in_failure_report(std::string& message, std::string_view thread_name,
                            std::uint64_t os_thread_id, const SourceLocation& where,
                            const std::vector<void*>& frames);

// A failure report found in a test's captured output.
struct FoundReport {
  // From its heading line ("thread '<name>' (<id>) panicked at ...:") to the
  // end of the output, without the line feed that leads the heading.
  std::string_view report;
  // The message's first line, without its line feed.
  std::string_view first_line;
};

// The test's own failure report (its thread bears the test's name), the last
// one in the output, since the runner writes it after everything the test
// printed; else the first report of a thread the test started; else none.
std::optional<FoundReport> find_failure_report(std::string_view output, std::string_view test_name);

// Writes the failure report of the calling thread, named "main", to standard
// error and ends the process with status 101 after flushing standard output.
[[noreturn]] void fatal_stop(std::string_view message,
                             SourceLocation where = SourceLocation::current());

}  // namespace runner
