#include "runner/failure_report.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>

#include "runner/cut_short.hpp"
#include "runner/exit_status.hpp"
#include "runner/platform/backtrace.hpp"
#include "runner/platform/console.hpp"
#include "runner/platform/environment.hpp"
#include "runner/platform/thread.hpp"
#include "runner/text.hpp"

namespace runner {
namespace {

BacktraceMode read_backtrace_mode() {
  // A value that is not text is a value other than "0" and "full": set, it
  // asks for a trace.
  const platform::EnvironmentValue value = platform::read_environment_variable("BACKTRACE_MODE");
  if (value.state == platform::VariableState::Absent || value.text == "0") {
    return BacktraceMode::Note;
  }
  if (value.text == "full") return BacktraceMode::Full;
  return BacktraceMode::Short;
}

// Only the first failure report of the process carries the note.
std::atomic<bool> note_written{false};

constexpr std::string_view kNote =
    "note: run with `BACKTRACE_MODE=1` environment variable to display a backtrace\n";

// A short trace leaves out the frames of the report machinery itself and
// stops at the runner's call into the test.
std::vector<void*> shorten(const std::vector<void*>& frames) {
  constexpr std::size_t kOwnFrames = 2;
  constexpr std::size_t kMostFrames = 16;
  if (frames.size() <= kOwnFrames) return frames;
  const std::size_t end = std::min(frames.size(), kOwnFrames + kMostFrames);
  return {frames.begin() + static_cast<std::ptrdiff_t>(kOwnFrames),
          frames.begin() + static_cast<std::ptrdiff_t>(end)};
}

}  // namespace

BacktraceMode backtrace_mode() {
  static const BacktraceMode mode = read_backtrace_mode();
  return mode;
}

namespace {

// The report's head: a line feed, then "thread '<name>' (<id>)
// panicked at <file>:<line>:<col>:" and a line feed.
std::string report_head(std::string_view thread_name, std::uint64_t os_thread_id,
                        const SourceLocation& where) {
  std::string head;
  head.reserve(256);
  head += "\nthread '";
  head += thread_name;
  head += "' (";
  head += std::to_string(os_thread_id);
  head += ") panicked at ";
  // The compiler's name of the file, project-relative, in the form the
  // suite registers its paths: with backslashes on Windows.
  head += with_native_separators(where.file);
  head += ':';
  head += std::to_string(where.line);
  head += ':';
  head += std::to_string(where.column);
  head += ":\n";
  return head;
}

// What follows the message: its line feed, then the one-time note or a
// trace by the backtrace mode.
void append_report_tail(std::string& report, const std::vector<void*>& frames) {
  report += '\n';
  switch (backtrace_mode()) {
    case BacktraceMode::Note:
      if (!note_written.exchange(true)) report += kNote;
      break;
    case BacktraceMode::Short:
      report += "stack backtrace:\n";
      report += platform::describe_frames(shorten(frames));
      report +=
          "note: some details are omitted, run with `BACKTRACE_MODE=full` for a verbose "
          "backtrace.\n";
      break;
    case BacktraceMode::Full:
      report += "stack backtrace:\n";
      report += platform::describe_frames(frames);
      break;
  }
}

}  // namespace

std::string failure_report(std::string_view thread_name, std::uint64_t os_thread_id,
                           const SourceLocation& where, std::string_view message,
                           const std::vector<void*>& frames) {
  std::string report = report_head(thread_name, os_thread_id, where);
  report += message;
  append_report_tail(report, frames);
  return report;
}

void wrap_in_failure_report(std::string& message, std::string_view thread_name,
                            std::uint64_t os_thread_id, const SourceLocation& where,
                            const std::vector<void*>& frames) {
  message.insert(0, report_head(thread_name, os_thread_id, where));
  append_report_tail(message, frames);
}

namespace {

constexpr std::string_view kHeadingStart = "thread '";
constexpr std::string_view kPanickedAt = ") panicked at ";

bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Whether `line` is a heading "thread '<name>' (<id>) panicked at
// <position>:", of the thread `name` when one is given.
bool is_heading(std::string_view line, std::optional<std::string_view> name) {
  if (!line.starts_with(kHeadingStart) || !line.ends_with(':')) return false;
  std::string_view rest = line.substr(kHeadingStart.size());
  if (name) {
    if (!rest.starts_with(*name) || !rest.substr(name->size()).starts_with("' (")) return false;
    rest.remove_prefix(name->size() + 3);
  } else {
    const std::size_t id = rest.find("' (");
    if (id == std::string_view::npos) return false;
    rest.remove_prefix(id + 3);
  }
  const std::size_t digits_end = rest.find(kPanickedAt);
  return digits_end != std::string_view::npos && all_digits(rest.substr(0, digits_end));
}

FoundReport found_at(std::string_view output, std::size_t heading, std::size_t heading_end) {
  const std::size_t message = std::min(heading_end + 1, output.size());
  const std::size_t message_end = std::min(output.find('\n', message), output.size());
  return {output.substr(heading), output.substr(message, message_end - message)};
}

// The end of the line that starts at `start`.
std::size_t line_end(std::string_view output, std::size_t start) {
  return std::min(output.find('\n', start), output.size());
}

}  // namespace

std::optional<FoundReport> find_failure_report(std::string_view output,
                                               std::string_view test_name) {
  // A heading starts the output or follows a line feed; a name may hold line
  // feeds itself, so the test's own heading is looked for whole.
  const std::string own = std::string(kHeadingStart) + std::string(test_name) + "' (";
  for (std::size_t at = output.rfind(own); at != std::string_view::npos;
       at = at == 0 ? std::string_view::npos : output.rfind(own, at - 1)) {
    if (at != 0 && output[at - 1] != '\n') continue;
    const std::size_t after_name = at + own.size();
    const std::size_t end = line_end(output, after_name);
    const std::string_view line = output.substr(at, end - at);
    if (is_heading(line, test_name)) return found_at(output, at, end);
  }
  for (std::size_t at = 0; at < output.size(); at = line_end(output, at) + 1) {
    const std::size_t end = line_end(output, at);
    if (is_heading(output.substr(at, end - at), std::nullopt)) return found_at(output, at, end);
  }
  return std::nullopt;
}

std::string failure_message_buffer(std::size_t size) {
  // The head is a line with the thread's name and the source position, the
  // tail the note: a few hundred bytes. A trace may not fit, which costs one
  // copy of the message when it is added.
  constexpr std::size_t kReportRoom = 4096;
  std::string buffer;
  buffer.reserve(size + kReportRoom);
  return buffer;
}

void fatal_stop(std::string_view message, SourceLocation where) {
  const std::string report = failure_report("main", platform::current_os_thread_id(), where,
                                            message, platform::capture_frames());
  // The process ends either way; a failed write has nowhere to be reported.
  (void)platform::write_stderr(report);
  exit_process(kExitFailure);
}

}  // namespace runner
