// The JSON event stream (--format json): one object per line, per event, for
// listings and runs.
#pragma once

#include <memory>

#include "runner/report.hpp"

namespace runner {

struct JsonConfig {
  // --show-output: a passed test's captured output is written too.
  bool show_output = false;
  // Whether the run reports tests' times (--report-time, --ensure-time): a
  // run may measure them for another report, the detailed JUnit document,
  // without reporting them here.
  bool report_times = true;
};

// Writes one JSON object per event, each line whole in one write.
std::unique_ptr<ReportSink> make_json_report(Output& out, JsonConfig config = {});

}  // namespace runner
