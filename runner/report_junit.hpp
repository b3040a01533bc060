// The JUnit document (--format junit): the declaration when the run starts,
// the rest of the document, on the same line, when it finishes. Serves runs
// only: its discovery operations write nothing.
#pragma once

#include <memory>
#include <string>

#include "runner/report.hpp"

namespace runner {

struct JunitConfig {
  // --show-output: a passed test's captured output is written too.
  bool show_output = false;
  // RUNNER_JUNIT_DETAIL: each testcase also says what CI servers show
  // (file and line, the failure's message and report, a skipped element for
  // each ignored test), and `program_name` takes the place of the fixed
  // class names ("integration", "crate", "unknown", "documentation").
  bool detail = false;
  std::string program_name = {};
};

std::unique_ptr<ReportSink> make_junit_report(Output& out, const JunitConfig& config = {});

}  // namespace runner
