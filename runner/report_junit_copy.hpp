// A run's report that also keeps the run's JUnit document, whatever format
// the console shows: for a build system that reads per-test results from a
// file of its choosing while people read the console.
#pragma once

#include <memory>
#include <string>

#include "runner/report.hpp"
#include "runner/report_junit.hpp"

namespace runner {

class JunitCopyReport final : public ReportSink {
 public:
  // Every event goes to `console` first, then to a JUnit report made with
  // `config` that writes into memory. An error of the console report ends
  // the event there, as it ends the run.
  JunitCopyReport(ReportSink& console, JunitConfig config);

  // Takes the JUnit document out: complete once on_run_finish has returned
  // without an error.
  std::string take_document();

  std::error_code on_discovery_start() override;
  std::error_code on_test_discovered(const TestCaseInfo& info, std::string_view kind) override;
  std::error_code on_discovery_finish(const DiscoveryTally& tally) override;
  std::error_code on_run_start(std::size_t test_count,
                               std::optional<std::uint64_t> shuffle_seed) override;
  std::error_code on_test_start(const TestCaseInfo& info, RunKind kind) override;
  std::error_code on_timeout(const TestCaseInfo& info) override;
  std::error_code on_result(const TestCaseInfo& info, RunKind kind, const CaseOutcome& outcome,
                            std::optional<std::chrono::nanoseconds> exec_time,
                            std::string_view output, const RunTally& tally) override;
  RunVerdict on_run_finish(const RunTally& tally) override;

 private:
  // Gathers the document; writing to memory does not fail.
  class MemoryOutput final : public Output {
   public:
    std::error_code write(std::string_view bytes) override;
    std::error_code write_colored(std::string_view bytes, Color color) override;
    std::string text;
  };

  ReportSink& console_;
  MemoryOutput memory_;
  std::unique_ptr<ReportSink> junit_;
};

}  // namespace runner
