// A run's report that also keeps the run's JSON event stream, whatever
// format the console shows: the stream goes to a file (RUNNER_JSON_FILE)
// for the tools that read it, while people read the console.
#pragma once

#include <memory>
#include <string>

#include "runner/report.hpp"
#include "runner/report_json.hpp"
#include "runner/report_tee.hpp"

namespace runner {

class JsonCopyReport final : public ReportTee {
 public:
  // Every event goes to `console` first, then to a JSON report made with
  // `config` that writes into memory.
  JsonCopyReport(ReportSink& console, JsonConfig config);

  // Takes the stream out: complete once on_run_finish has returned without
  // an error.
  std::string take_document() { return memory_.take(); }

 private:
  ReportSink& second() override { return *json_; }

  DocumentOutput memory_;
  std::unique_ptr<ReportSink> json_;
};

}  // namespace runner
