// The terse report (--format terse, -q): a character per passing or ignored
// test and a line per failure, created by the listing and run flows.
#pragma once

#include <cstddef>
#include <memory>

#include "runner/report.hpp"

namespace runner {

// What the terse report is given when it is created. A listing uses the
// defaults.
struct TerseConfig {
  // Benchmark names measured under --bench are padded to this many bytes.
  std::size_t name_width = 0;
  bool multithreaded = false;
  // --show-output: the passed tests' captured output is shown too.
  bool show_output = false;
};

// Writes every piece to `out` as it comes; `out` decides whether the
// coloured words show colour, and must outlive the report.
std::unique_ptr<ReportSink> make_terse_report(Output& out, TerseConfig config);

}  // namespace runner
