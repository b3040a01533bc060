#include "tests/check_modes.hpp"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <variant>

#include "runner/io_error.hpp"
#include "runner/platform/console.hpp"
#include "runner/platform/environment.hpp"
#include "runner/platform/files.hpp"
#include "runner/text.hpp"
#include "tests/file_bytes.hpp"
#include "tests/platform/paths.hpp"
#include "tests/text_diff.hpp"
#include "tests/vesk_fixture.hpp"

namespace golden {
namespace fs = std::filesystem;
namespace {

fs::path golden_file(std::string_view case_name, std::string_view extension) {
  return golden_dir() / (std::string(case_name) + std::string(extension));
}

// A golden file as the messages of both modes name it: relative to the
// project directory, as `git diff` shows it.
std::string shown_name(const fs::path& file) {
  return forward_slash(file.lexically_relative(project_dir()));
}

// The golden files written in this run, for the list that ends it.
class BlessedFiles {
 public:
  void add(std::string name) {
    const std::lock_guard lock(mutex_);
    names_.insert(std::move(name));
  }

  std::vector<std::string> names() const {
    const std::lock_guard lock(mutex_);
    return {names_.begin(), names_.end()};
  }

 private:
  mutable std::mutex mutex_;
  std::set<std::string> names_;
};

BlessedFiles& blessed_files() {
  // Never destroyed: the list is printed as the run ends.
  static auto* const files = new BlessedFiles();
  return *files;
}

void print_blessed_files() {
  // The run goes on to its exit status either way; a failed write of the
  // list has nowhere else to go.
  (void)runner::platform::write_stderr(blessed_files_text(blessed_files().names()));
}

void list_blessed_files_at_run_end() {
  static const bool registered = (runner::at_run_end(&print_blessed_files), true);
  (void)registered;
}

std::string failed_to(std::string_view action, const fs::path& file, std::error_code error) {
  return std::string(action) + " " + runner::decode_utf8_lossy(platform::utf8_text(file)) + ": " +
         runner::os_error_text(error);
}

// The file's bytes, or nullopt when it cannot be read (a missing file
// included): it is written anew then. A named pipe or a device is not the
// golden file's to replace: a stop with "Failed to read". (A directory
// cannot be replaced: writing it fails.)
std::optional<std::string> existing_bytes(const fs::path& file, SourceLocation where) {
  std::string bytes;
  const std::error_code error = read_all(file, bytes);
  if (runner::platform::is_not_a_regular_file(error)) {
    runner::fail(failed_to("Failed to read", file, error), where);
  }
  if (error) return std::nullopt;
  return bytes;
}

bool holds_exit_code(std::string_view bytes, std::int32_t code) {
  if (!runner::is_valid_utf8(bytes)) return false;
  const auto parsed = parse_exit_code(runner::trim_white_space(bytes));
  const auto* value = std::get_if<std::int32_t>(&parsed);
  return value != nullptr && *value == code;
}

void write_blessed(const fs::path& file, std::string_view bytes, SourceLocation where) {
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  // A golden file that is a link is replaced by the file itself: what the
  // link points at (perhaps outside the project) is never written.
  if (!error) {
    error = runner::platform::write_file(platform::utf8_text(file), bytes,
                                         runner::platform::LinkHandling::ReplaceLink);
  }
  if (error) runner::fail(failed_to("Failed to write", file, error), where);
  const std::string name = shown_name(file);
  runner::print_out("bless: wrote " + name + "\n");
  blessed_files().add(name);
}

}  // namespace

bool switched_on(const char* variable) {
  // A value that is not text is neither empty nor "0".
  const runner::platform::EnvironmentValue value =
      runner::platform::read_environment_variable(variable);
  return value.state == runner::platform::VariableState::NotText ||
         (!value.text.empty() && value.text != "0");
}

std::string bless_refused_message() {
  return "GOLDEN_VESK_BLESS is set, and so is CI: golden files are never re-recorded in a CI run";
}

bool bless_mode(SourceLocation where) {
  if (!switched_on("GOLDEN_VESK_BLESS")) return false;
  // Set at all, even to a value that is not text.
  if (runner::platform::read_environment_variable("CI").state !=
      runner::platform::VariableState::Absent) {
    runner::fail(bless_refused_message(), where);
  }
  list_blessed_files_at_run_end();
  return true;
}

void refuse_bless_in_ci(SourceLocation where) { (void)bless_mode(where); }

void bless_exit_code(std::int32_t actual, std::string_view case_name, SourceLocation where) {
  const fs::path file = golden_file(case_name, ".exitcode");
  const std::optional<std::string> existing = existing_bytes(file, where);
  if (existing && holds_exit_code(*existing, actual)) return;
  write_blessed(file, std::to_string(actual) + "\n", where);
}

void bless_stdout(std::string_view actual, std::string_view case_name, SourceLocation where) {
  const fs::path file = golden_file(case_name, ".stdout");
  const std::optional<std::string> existing = existing_bytes(file, where);
  if (existing == actual) return;
  write_blessed(file, actual, where);
}

std::string blessed_files_text(const std::vector<std::string>& written) {
  if (written.empty()) return "bless: no golden file changed\n";
  std::string text = "bless: " + std::to_string(written.size()) +
                     (written.size() == 1 ? " golden file" : " golden files") +
                     " changed, to review with `git diff tests/golden`:\n";
  for (const std::string& name : written) text += "    " + name + "\n";
  return text;
}

bool diff_mode() { return switched_on("GOLDEN_VESK_DIFF"); }

std::string exit_code_diff(std::string_view case_name, std::int32_t expected, std::int32_t actual) {
  return "--- expected: " + shown_name(golden_file(case_name, ".exitcode")) +
         "\n+++ actual: exit code\n@@ -1 +1 @@\n-" + std::to_string(expected) + "\n+" +
         std::to_string(actual) + "\n";
}

std::string stdout_diff(std::string_view case_name, std::string_view expected,
                        std::string_view actual) {
  return text_diff::unified_diff(expected, actual,
                                 "expected: " + shown_name(golden_file(case_name, ".stdout")),
                                 "actual: standard output");
}

}  // namespace golden
