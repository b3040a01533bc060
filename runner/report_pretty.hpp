// The pretty report, the default: a line per test, created by the listing
// and run flows.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "runner/report.hpp"
#include "runner/settings.hpp"

namespace runner {

// What the pretty report is given when it is created. A listing uses the
// defaults.
struct PrettyConfig {
  // Benchmark names measured under --bench are padded to this many bytes.
  std::size_t name_width = 0;
  // More than one test thread: each result line is written whole when the
  // result arrives, instead of the label at start and the word at the end.
  bool multithreaded = false;
  // Present when execution times are reported or enforced.
  std::optional<TimeSettings> time_settings;
  // --show-output: the passed tests' captured output is shown too.
  bool show_output = false;
};

// Writes every piece to `out` as it comes; `out` decides whether the
// coloured words show colour, and must outlive the report.
std::unique_ptr<ReportSink> make_pretty_report(Output& out, PrettyConfig config);

}  // namespace runner
