// What the end-to-end tests of the JSON stream and the JUnit document share:
// starting a suite in one of the two formats, reading its output back the
// way their consumers do, and masking the parts that vary from run to run.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/e2e/run_program.hpp"
#include "tests/golden_names.hpp"

namespace e2e {

using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

using golden::kScenarioNames;

// Runs `program` with experimental options unlocked and "--format <format>"
// before `arguments`. Every variable that changes what the runner or the
// golden suite does is removed first; `set` is applied after that.
ProgramResult run_in_format(const std::string& program, std::string_view format,
                            std::vector<std::string> arguments, const Environment& set = {});

struct ConsumerReading {
  bool accepted = false;
  std::string complaint;  // the consumers' reasons when not accepted
  // What they read: one JSON object a line with sorted keys and ASCII
  // escapes (for junit a line per suite, then one per test case).
  std::string dump;
};

// Reads `document` with the consumers of `kind` ("json": a strict JSON
// parser, line by line; "junit": junitparser and xmllint with the JUnit
// schema), through tests/e2e/check_reports.py.
ConsumerReading read_back(std::string_view kind, std::string_view document);

// Validates `document` with xmllint against the project's JUnit schema,
// tests/e2e/junit.xsd, and nothing else; the dump stays empty.
ConsumerReading validate_with_junit_schema(std::string_view document);

// The failure reports in captured output with their thread id and source
// location masked: "(<id>) panicked at <location>:".
std::string mask_failure_reports(std::string_view text);

// `text` with every number that follows `prefix` replaced by `<mask>`. Only
// a plain decimal (digits, at most one point with digits after it) counts
// as a number, so a number in another form stays and shows in a diff.
std::string mask_numbers_after(std::string_view text, std::string_view prefix,
                               std::string_view mask);

// A readable diff as a test failure when the texts differ.
void expect_same_report(std::string_view expected, std::string_view actual);

}  // namespace e2e
