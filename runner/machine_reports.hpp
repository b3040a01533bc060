// The two machine-readable reports: the JSON event stream, one object per
// line, and the JUnit document written at the end of a run.
#pragma once

#include <memory>

#include "runner/report.hpp"

namespace runner {

// Writes one JSON object per event, each line whole in one write. Serves
// listings and runs.
std::unique_ptr<ReportSink> make_json_report(Output& out);

// Writes the XML declaration when the run starts and the rest of the
// document, on the same line, when it finishes. Serves runs only: its
// discovery operations write nothing.
std::unique_ptr<ReportSink> make_junit_report(Output& out);

}  // namespace runner
