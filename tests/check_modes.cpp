/*
 * Applies the runner's golden-file functions to this suite, building the settings afresh for the
 * calls that need them. Recording reads the existing file first and writes only when it does not
 * already hold the result; the diff functions return text and leave its use to their caller.
 * Source locations are passed through so that a failure is reported where the check was called.
 */
#include "tests/check_modes.hpp"

#include <optional>
#include <variant>

#include "runner/golden_files.hpp"
#include "runner/text.hpp"
#include "tests/platform/paths.hpp"
#include "tests/vesk_fixture.hpp"

namespace golden {
namespace {

// The golden suite's settings of the runner's golden files: its own
// variables, and names relative to the project directory, as `git diff`
// shows them.
runner::GoldenFiles settings() {
  return {.directory = platform::utf8_text(golden_dir()),
          .names_relative_to = platform::utf8_text(project_dir()),
          .bless_variable = "GOLDEN_VESK_BLESS",
          .diff_variable = "GOLDEN_VESK_DIFF",
          .review_hint = "to review with `git diff tests/golden`"};
}

std::string golden_file(std::string_view case_name, std::string_view extension) {
  return platform::utf8_text(golden_dir() / (std::string(case_name) + std::string(extension)));
}

// Compares numbers, not bytes: " +6 \r\n" is trimmed to "+6" and holds 6. Bytes that are not UTF-8
// or do not parse hold no code, so recording replaces them instead of failing.
bool holds_exit_code(std::string_view bytes, std::int32_t code) {
  if (!runner::is_valid_utf8(bytes)) return false;
  const auto parsed = parse_exit_code(runner::trim_white_space(bytes));
  const auto* value = std::get_if<std::int32_t>(&parsed);
  return value != nullptr && *value == code;
}

}  // namespace

bool switched_on(const char* variable) { return runner::golden::switched_on(variable); }

std::string bless_refused_message() { return runner::golden::bless_refused_message(settings()); }

bool bless_mode(SourceLocation where) { return runner::golden::bless_mode(settings(), where); }

// Called for its stop alone; whether the mode is on does not matter here.
void refuse_bless_in_ci(SourceLocation where) { (void)bless_mode(where); }

void bless_exit_code(std::int32_t actual, std::string_view case_name, SourceLocation where) {
  const std::string file = golden_file(case_name, ".exitcode");
  const std::optional<std::string> existing = runner::golden::existing_bytes(file, where);
  if (existing && holds_exit_code(*existing, actual)) return;
  runner::golden::write_blessed(settings(), file, std::to_string(actual) + "\n", where);
}

void bless_stdout(std::string_view actual, std::string_view case_name, SourceLocation where) {
  const std::string file = golden_file(case_name, ".stdout");
  const std::optional<std::string> existing = runner::golden::existing_bytes(file, where);
  // A missing file compares unequal even to empty output, so an empty golden file is still
  // created.
  if (existing == actual) return;
  runner::golden::write_blessed(settings(), file, actual, where);
}

std::string blessed_files_text(const std::vector<std::string>& written) {
  return runner::golden::blessed_files_text(written, settings().review_hint);
}

bool diff_mode() { return runner::golden::diff_mode(settings()); }

// Built from the parsed numbers, each on one line, so the hunk header is fixed and a file holding
// " +6 " shows as "-6".
std::string exit_code_diff(std::string_view case_name, std::int32_t expected, std::int32_t actual) {
  return "--- expected: " +
         runner::golden::shown_name(settings(), golden_file(case_name, ".exitcode")) +
         "\n+++ actual: exit code\n@@ -1 +1 @@\n-" + std::to_string(expected) + "\n+" +
         std::to_string(actual) + "\n";
}

std::string stdout_diff(std::string_view case_name, std::string_view expected,
                        std::string_view actual) {
  return runner::golden::golden_diff(settings(), golden_file(case_name, ".stdout"), expected,
                                     actual, "actual: standard output");
}

}  // namespace golden
