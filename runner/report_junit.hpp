// The JUnit document (--format junit): the declaration when the run starts,
// the rest of the document, on the same line, when it finishes. Serves runs
// only: its discovery operations write nothing.
#pragma once

#include <memory>

#include "runner/report.hpp"

namespace runner {

struct JunitConfig {
  // --show-output: a passed test's captured output is written too.
  bool show_output = false;
};

std::unique_ptr<ReportSink> make_junit_report(Output& out, JunitConfig config = {});

}  // namespace runner
