#include "runner/report_junit_copy.hpp"

#include <utility>

namespace runner {

std::error_code JunitCopyReport::MemoryOutput::write(std::string_view bytes) {
  text += bytes;
  return {};
}

std::error_code JunitCopyReport::MemoryOutput::write_colored(std::string_view bytes,
                                                             Color /*color*/) {
  return write(bytes);
}

JunitCopyReport::JunitCopyReport(ReportSink& console, JunitConfig config)
    : ReportTee(console), junit_(make_junit_report(memory_, config)) {}

std::string JunitCopyReport::take_document() { return std::move(memory_.text); }

}  // namespace runner
