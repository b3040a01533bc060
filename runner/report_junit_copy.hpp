// A run's report that also keeps the run's JUnit document, whatever format
// the console shows: for a build system that reads per-test results from a
// file of its choosing while people read the console.
#pragma once

#include <memory>
#include <string>

#include "runner/report.hpp"
#include "runner/report_junit.hpp"
#include "runner/report_tee.hpp"

namespace runner {

class JunitCopyReport final : public ReportTee {
 public:
  // Every event goes to `console` first, then to a JUnit report made with
  // `config` that writes into memory.
  JunitCopyReport(ReportSink& console, const JunitConfig& config);

  // Takes the JUnit document out: complete once on_run_finish has returned
  // without an error.
  std::string take_document() { return memory_.take(); }

 private:
  ReportSink& second() override { return *junit_; }

  DocumentOutput memory_;
  std::unique_ptr<ReportSink> junit_;
};

}  // namespace runner
