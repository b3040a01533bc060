// What the runner's own report variables ask for, beside whatever the
// console shows: RUNNER_JSON_FILE, a file that receives the run's JSON event
// stream, and RUNNER_JUNIT_DETAIL, a JUnit document that tells what CI
// servers show. Unset, neither changes a byte that the runner writes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "runner/platform/environment.hpp"
#include "runner/settings.hpp"
#include "runner/test_protocol.hpp"

namespace runner {

struct ReportFiles {
  std::optional<std::string> json_file;  // RUNNER_JSON_FILE
  bool junit_detail = false;             // RUNNER_JUNIT_DETAIL
};

// Why the variables cannot be followed, to be printed as "error: <text>".
struct ReportFilesError {
  std::string text;
};

// Reads the variables. A value that is not text, and a detail switch other
// than "1", "0" or empty, is an error naming the variable: never taken as
// unset.
std::variant<ReportFiles, ReportFilesError> read_report_files(
    const VariableReader& variable = &platform::read_environment_variable);

// The settings' part: the detail switch, and the program's name (from the
// path it was started by) that the detailed document shows.
void apply_report_files(const ReportFiles& files, std::string_view program_path,
                        RunSettings& settings);

// The last part of the program's path, either separator counting, without a
// ".exe" in any case: "golden_vesk" for "C:\build\golden_vesk.EXE".
std::string program_name(std::string_view program_path);

// After a run that came to its end: writes the JSON stream to the file, as
// XML_OUTPUT_FILE's document is written: a regular file, or none, is
// replaced whole; anything else (a device, a pipe, what a link points at)
// is written in place.
std::optional<ReportFilesError> write_json_file(const ReportFiles& files,
                                                const std::string& document);

}  // namespace runner
