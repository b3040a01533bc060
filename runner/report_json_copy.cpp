/*
 * Builds the JSON report on memory_, which must be declared before json_.
 */
#include "runner/report_json_copy.hpp"

namespace runner {

JsonCopyReport::JsonCopyReport(ReportSink& console, JsonConfig config)
    : ReportTee(console), json_(make_json_report(memory_, config)) {}

}  // namespace runner
