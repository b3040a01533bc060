#include "runner/failure_report.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runner/exit_status.hpp"
#include "runner/platform/backtrace.hpp"
#include "runner/platform/console.hpp"
#include "runner/platform/thread.hpp"

namespace runner {
namespace {

BacktraceMode read_backtrace_mode() {
  const char* value = std::getenv("BACKTRACE_MODE");
  if (value == nullptr || std::string_view(value) == "0") return BacktraceMode::Note;
  if (std::string_view(value) == "full") return BacktraceMode::Full;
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

std::string failure_report(std::string_view thread_name, std::uint64_t os_thread_id,
                           const SourceLocation& where, std::string_view message,
                           const std::vector<void*>& frames) {
  std::string report;
  report.reserve(512);
  report += "\nthread '";
  report += thread_name;
  report += "' (";
  report += std::to_string(os_thread_id);
  report += ") panicked at ";
  report += where.file;
  report += ':';
  report += std::to_string(where.line);
  report += ':';
  report += std::to_string(where.column);
  report += ":\n";
  report += message;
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
  return report;
}

void fatal_stop(std::string_view message, SourceLocation where) {
  const std::string report = failure_report("main", platform::current_os_thread_id(), where,
                                            message, platform::capture_frames());
  // The process ends either way; a failed write has nowhere to be reported.
  (void)platform::write_stderr(report);
  exit_process(kExitFailure);
}

}  // namespace runner
