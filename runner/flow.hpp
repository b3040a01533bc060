// The runner's spine: from the table and the arguments to the exit status,
// through a listing or a run that reports every event to a ReportSink.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "runner/outcome.hpp"
#include "runner/report.hpp"
#include "runner/runner.hpp"
#include "runner/settings.hpp"

namespace runner {

// Lists the selected entries.
std::error_code list_flow(const RunSettings& settings, std::span<const TestEntry> entries);

// The documents that a run makes beside its console report, for files:
// each one asked for (engaged, empty) is made whatever the console format.
struct RunDocuments {
  std::optional<std::string> json;   // the JSON event stream
  std::optional<std::string> junit;  // the JUnit document
};

// Runs the selected entries; the verdict is an I/O error or whether no test
// failed. With `documents` given, the documents asked for there are made
// too; they are complete when the verdict carries no error. The entries
// must outlive the tests that --fail-fast leaves running, as a suite's
// table does: the process ends first.
RunVerdict run_flow(const RunSettings& settings, std::span<const TestEntry> entries,
                    RunDocuments* documents = nullptr);

// How long a test runs in a parallel run before the report hears of it.
inline constexpr std::chrono::nanoseconds kLongRunning = std::chrono::seconds(60);

// run_flow with its report and its long-running notice given rather than
// chosen: the test seam of the flow. The report must serve the settings'
// thread count.
RunVerdict run_flow(const RunSettings& settings, std::span<const TestEntry> entries,
                    ReportSink& report, std::chrono::nanoseconds long_running);

// The width that console reports pad benchmark names to: the name length of
// the last entry among those with the greatest key, where a benchmark
// function's key is its name length and every other entry's is 0.
std::size_t name_width(std::span<const TestEntry> entries);

// The names that two or more entries share, each once, in the order of its
// first entry.
std::vector<std::string_view> shared_names(std::span<const TestEntry> entries);

// The log file's text for a finished test, before the name: "ok",
// "failed: <message>", "ignored: <reason>", ...
std::string log_result_text(const TestCaseInfo& info, const CaseOutcome& outcome);

}  // namespace runner
