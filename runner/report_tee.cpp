/*
 * Passes each report event on to two sinks in turn, and gathers written text into one string in
 * memory. The event methods share one shape: the first sink is called, a nonzero error returns at
 * once, and otherwise the second sink's result becomes the event's. The second sink is asked for
 * by a virtual call at each event, so nothing of it is stored here.
 */
#include "runner/report_tee.hpp"

#include "runner/large_text.hpp"

namespace runner {

std::error_code ReportTee::on_discovery_start() {
  if (std::error_code error = first_.on_discovery_start()) return error;
  return second().on_discovery_start();
}

std::error_code ReportTee::on_test_discovered(const TestCaseInfo& info, std::string_view kind) {
  if (std::error_code error = first_.on_test_discovered(info, kind)) return error;
  return second().on_test_discovered(info, kind);
}

std::error_code ReportTee::on_discovery_finish(const DiscoveryTally& tally) {
  if (std::error_code error = first_.on_discovery_finish(tally)) return error;
  return second().on_discovery_finish(tally);
}

std::error_code ReportTee::on_run_start(std::size_t test_count,
                                        std::optional<std::uint64_t> shuffle_seed) {
  if (std::error_code error = first_.on_run_start(test_count, shuffle_seed)) return error;
  return second().on_run_start(test_count, shuffle_seed);
}

std::error_code ReportTee::on_test_start(const TestCaseInfo& info, RunKind kind) {
  if (std::error_code error = first_.on_test_start(info, kind)) return error;
  return second().on_test_start(info, kind);
}

std::error_code ReportTee::on_timeout(const TestCaseInfo& info) {
  if (std::error_code error = first_.on_timeout(info)) return error;
  return second().on_timeout(info);
}

std::error_code ReportTee::on_result(const TestCaseInfo& info, RunKind kind,
                                     const CaseOutcome& outcome,
                                     std::optional<std::chrono::nanoseconds> exec_time,
                                     const CapturedOutput& output, const RunTally& tally) {
  if (std::error_code error = first_.on_result(info, kind, outcome, exec_time, output, tally))
    return error;
  return second().on_result(info, kind, outcome, exec_time, output, tally);
}

// The second report's success flag is dropped: if the first gives success false and the second
// true, both without an error, the caller gets false. When only the second has an error, its
// verdict is returned whole, so that error still reaches the caller.
RunVerdict ReportTee::on_run_finish(const RunTally& tally) {
  const RunVerdict verdict = first_.on_run_finish(tally);
  if (verdict.error) return verdict;
  const RunVerdict copied = second().on_run_finish(tally);
  if (copied.error) return copied;
  return verdict;
}

std::error_code DocumentOutput::write(std::string_view bytes) {
  // A document that carries a large output arrives in many chunks.
  reserve_text(text_, text_.size() + bytes.size());
  // Appending copies the bytes, so the caller's view need only last for this call.
  text_ += bytes;
  return {};
}

std::error_code DocumentOutput::write_colored(std::string_view bytes, Color /*color*/) {
  return write(bytes);
}

}  // namespace runner
