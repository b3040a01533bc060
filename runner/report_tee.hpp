// A report beside another: the base of the reports that keep a copy of a
// run (a document for a file) while the console shows it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "runner/report.hpp"

namespace runner {

// Hands every event to the first report (the console's) and then to the
// second, which a subclass gives: a copy beside the console says only what
// its report is. An error of the first report ends the event there, as it
// ends the run; an error of the second is the event's. The run's verdict is
// the first report's.
class ReportTee : public ReportSink {
 public:
  explicit ReportTee(ReportSink& first) : first_(first) {}

  std::error_code on_discovery_start() final;
  std::error_code on_test_discovered(const TestCaseInfo& info, std::string_view kind) final;
  std::error_code on_discovery_finish(const DiscoveryTally& tally) final;
  std::error_code on_run_start(std::size_t test_count,
                               std::optional<std::uint64_t> shuffle_seed) final;
  std::error_code on_test_start(const TestCaseInfo& info, RunKind kind) final;
  std::error_code on_timeout(const TestCaseInfo& info) final;
  std::error_code on_result(const TestCaseInfo& info, RunKind kind, const CaseOutcome& outcome,
                            std::optional<std::chrono::nanoseconds> exec_time,
                            const CapturedOutput& output, const RunTally& tally) final;
  RunVerdict on_run_finish(const RunTally& tally) final;

 protected:
  // The report that follows the first one. The subclass owns it, and is
  // made after this base: a reference to it could not be handed here.
  virtual ReportSink& second() = 0;

 private:
  ReportSink& first_;
};

// Where the report of a copy writes: the document gathers in memory, to be
// written to its file once the run has finished. Writing to memory does not
// fail, nor does it colour.
class DocumentOutput final : public Output {
 public:
  std::error_code write(std::string_view bytes) override;
  std::error_code write_colored(std::string_view bytes, Color color) override;
  // Takes the document out.
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
};

}  // namespace runner
