/*
 * Gives the JUnit report memory_ to write into, which is constructed before junit_.
 */
#include "runner/report_junit_copy.hpp"

namespace runner {

JunitCopyReport::JunitCopyReport(ReportSink& console, const JunitConfig& config)
    : ReportTee(console), junit_(make_junit_report(memory_, config)) {}

}  // namespace runner
