/*
 * Compares what a test produced with a golden file, or records it anew when the bless variable is
 * on. A check takes a copy of the settings, resolves the file's path, settles whether it is
 * blessing, reads the file, and then either writes it or records a failed check with a hint on how
 * to go on. Names of written files gather in one list for the whole process, printed when the run
 * ends. Both that list and the settings are guarded by mutexes, since checks may come from several
 * threads.
 */
#include "runner/golden_files.hpp"

#include <filesystem>
#include <mutex>
#include <set>
#include <utility>

#include "runner/assertions.hpp"
#include "runner/failure.hpp"
#include "runner/io_error.hpp"
#include "runner/platform/console.hpp"
#include "runner/platform/environment.hpp"
#include "runner/platform/files.hpp"
#include "runner/print.hpp"
#include "runner/runner.hpp"
#include "runner/text.hpp"
#include "runner/text_diff.hpp"

namespace runner {
namespace golden {
namespace {

namespace fs = std::filesystem;

// Goes through char8_t so that the bytes are read as UTF-8 on every platform; a path made from
// plain chars would use the system's narrow encoding on Windows. text_of is the way back.
fs::path path_of(std::string_view utf8) { return {std::u8string(utf8.begin(), utf8.end())}; }

std::string text_of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

std::string forward_slashes(std::string text) {
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  return text;
}

// The name is decoded lossily for the message only; the file operations use the original bytes.
std::string failed_to(std::string_view action, const std::string& file, std::error_code error) {
  return std::string(action) + " " + decode_utf8_lossy(file) + ": " + os_error_text(error);
}

// The golden files written in this run, for the list that ends it.
class BlessedFiles {
 public:
  // A set, so a file written by several checks is listed once, and the list comes out sorted
  // whatever order the tests ran in.
  void add(std::string name) {
    const std::lock_guard lock(mutex_);
    names_.insert(std::move(name));
  }

  // The first hint given stays: a suite has one set of settings.
  void set_hint(std::string_view hint) {
    const std::lock_guard lock(mutex_);
    if (!hint_) hint_ = std::string(hint);
  }

  std::string text() const {
    const std::lock_guard lock(mutex_);
    return blessed_files_text({names_.begin(), names_.end()}, hint_.value_or(""));
  }

 private:
  mutable std::mutex mutex_;
  std::set<std::string> names_;
  std::optional<std::string> hint_;
};

BlessedFiles& blessed_files() {
  // Never destroyed: the list is printed as the run ends.
  static auto* const files = new BlessedFiles();
  return *files;
}

void print_blessed_files() {
  // The run goes on to its exit status either way; a failed write of the
  // list has nowhere else to go.
  (void)platform::write_stderr(blessed_files().text());
}

void list_blessed_files_at_run_end() {
  // The initialiser of a local static runs once even when threads arrive together, so the list is
  // registered, and printed, a single time however many checks bless. The comma expression merely
  // gives the call a value to store.
  static const bool registered = (at_run_end(&print_blessed_files), true);
  (void)registered;
}

}  // namespace

// Values other than the empty text and "0" switch the mode on, so "false" does too.
bool switched_on(const std::string& variable) {
  const platform::EnvironmentValue value = platform::read_environment_variable(variable.c_str());
  return value.state == platform::VariableState::NotText ||
         (!value.text.empty() && value.text != "0");
}

std::string bless_refused_message(const GoldenFiles& settings) {
  return settings.bless_variable +
         " is set, and so is CI: golden files are never re-recorded in a CI run";
}

bool bless_mode(const GoldenFiles& settings, const SourceLocation& where) {
  // Asked before CI is looked at, so a CI run without the bless variable compares as usual and is
  // not refused.
  if (!switched_on(settings.bless_variable)) return false;
  // Set at all, even to a value that is not text.
  if (platform::read_environment_variable("CI").state != platform::VariableState::Absent) {
    fail(bless_refused_message(settings), where);
  }
  blessed_files().set_hint(settings.review_hint);
  list_blessed_files_at_run_end();
  return true;
}

bool diff_mode(const GoldenFiles& settings) { return switched_on(settings.diff_variable); }

std::string golden_path(const GoldenFiles& settings, std::string_view path,
                        const SourceLocation& where) {
  // For a caller in "tests/samples/golden_suite.cpp" with no directory set, "golden/a.txt" becomes
  // "tests/samples/golden/a.txt".
  const fs::path directory =
      settings.directory.empty() ? path_of(where.file).parent_path() : path_of(settings.directory);
  // Joining with `/` lets an absolute `path` replace the directory altogether.
  return text_of(directory / path_of(path));
}

std::string shown_name(const GoldenFiles& settings, const std::string& file) {
  if (settings.names_relative_to.empty()) return forward_slashes(decode_utf8_lossy(file));
  // Worked out from the names alone, without touching the file system. The result is empty when no
  // relative path exists, for example between an absolute and a relative one, and the full path is
  // shown then.
  const fs::path relative = path_of(file).lexically_relative(path_of(settings.names_relative_to));
  return forward_slashes(decode_utf8_lossy(text_of(relative.empty() ? path_of(file) : relative)));
}

std::optional<std::string> existing_bytes(const std::string& file, const SourceLocation& where,
                                          std::error_code* read_error) {
  std::string bytes;
  const std::error_code error = platform::read_file(file, bytes);
  if (platform::is_not_a_regular_file(error)) fail(failed_to("Failed to read", file, error), where);
  // Set on success as well, so the caller's variable describes this read and not an earlier one.
  if (read_error != nullptr) *read_error = error;
  if (error) return std::nullopt;
  return bytes;
}

void write_blessed(const GoldenFiles& settings, const std::string& file, std::string_view bytes,
                   const SourceLocation& where) {
  std::error_code error;
  // The overload with an error code reports instead of throwing, and a directory that already
  // exists is no error. A failure here skips the write and ends in the same "Failed to write"
  // message.
  fs::create_directories(path_of(file).parent_path(), error);
  // A golden file that is a link is replaced by the file itself: what the
  // link points at (perhaps outside the project) is never written.
  if (!error) error = platform::write_file(file, bytes, platform::LinkHandling::ReplaceLink);
  if (error) fail(failed_to("Failed to write", file, error), where);
  std::string name = shown_name(settings, file);
  print_out("bless: wrote " + name + "\n");
  blessed_files().add(std::move(name));
}

std::string blessed_files_text(const std::vector<std::string>& written,
                               std::string_view review_hint) {
  if (written.empty()) return "bless: no golden file changed\n";
  std::string text = "bless: " + std::to_string(written.size()) +
                     (written.size() == 1 ? " golden file" : " golden files") + " changed, " +
                     std::string(review_hint) + ":\n";
  for (const std::string& name : written) text += "    " + name + "\n";
  return text;
}

std::string golden_diff(const GoldenFiles& settings, const std::string& file,
                        std::string_view expected, std::string_view actual,
                        std::string_view actual_label) {
  return text_diff::unified_diff(expected, actual, "expected: " + shown_name(settings, file),
                                 actual_label);
}

std::string with_line_feeds(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Drops a carriage return only when a line feed follows directly, so "\r\r\n" becomes "\r\n"
    // and a lone "\r" stays. The length is tested first, as a text may end in "\r".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    result += text[i];
  }
  return result;
}

}  // namespace golden

namespace {

// Guards the settings object below, for replacing it and for copying it out.
std::mutex settings_mutex;
GoldenFiles& settings_in_force() {
  // Never destroyed: checks may run on threads a run cut short leaves.
  static auto* const settings = new GoldenFiles();
  return *settings;
}

enum class Form { Bytes, Text };

// A mismatch is recorded and the function returns, whereas a refused bless, a device at the path
// or a failed write goes through fail().
void check_golden(std::string_view path, std::string_view actual, Form form,
                  const SourceLocation& where) {
  // A copy, so the whole check works with one set of settings even if another thread replaces them
  // meanwhile.
  const GoldenFiles settings = golden_files();
  const std::string file = golden::golden_path(settings, path, where);
  const bool bless = golden::bless_mode(settings, where);
  std::error_code read_error;
  const std::optional<std::string> existing = golden::existing_bytes(file, where, &read_error);
  // For text, both sides are normalised, so a golden file checked out with "\r\n" line ends
  // matches output with "\n".
  const auto same = [form, actual](const std::string& golden_bytes) {
    return form == Form::Bytes
               ? golden_bytes == actual
               : golden::with_line_feeds(golden_bytes) == golden::with_line_feeds(actual);
  };
  if (bless) {
    // A file that cannot be read counts as changed and is written. One that already matches is
    // left alone, so a text file differing just in its line ends is neither rewritten nor listed.
    if (!existing || !same(*existing)) golden::write_blessed(settings, file, actual, where);
    return;
  }
  const std::string bless_hint = settings.bless_variable + "=1";
  if (!existing) {
    assertions_detail::record_failed_check("Failed to read " + decode_utf8_lossy(file) + ": " +
                                               os_error_text(read_error) +
                                               "\nto record it: " + bless_hint,
                                           where);
    return;
  }
  if (same(*existing)) return;
  const std::string what = form == Form::Bytes ? "bytes" : "text";
  std::string message = "golden file " + golden::shown_name(settings, file) +
                        " differs from the actual " + what + "\n";
  // The diff goes into the test's output and the message stays short. Text is normalised here as
  // in the comparison, or each line of a "\r\n" file would show as changed.
  if (golden::diff_mode(settings)) {
    print_out(form == Form::Bytes
                  ? golden::golden_diff(settings, file, *existing, actual, "actual")
                  : golden::golden_diff(settings, file, golden::with_line_feeds(*existing),
                                        golden::with_line_feeds(actual), "actual"));
    message += "to record the actual " + what + ": " + bless_hint;
  } else {
    message += "to see the difference: " + settings.diff_variable + "=1; to record the actual " +
               what + ": " + bless_hint;
  }
  assertions_detail::record_failed_check(std::move(message), where);
}

}  // namespace

void set_golden_files(GoldenFiles settings) {
  const std::lock_guard lock(settings_mutex);
  settings_in_force() = std::move(settings);
}

// The copy is made before the lock is released, so callers never hold a reference into the shared
// object.
GoldenFiles golden_files() {
  const std::lock_guard lock(settings_mutex);
  return settings_in_force();
}

void expect_golden(std::string_view path, std::string_view actual_bytes, SourceLocation where) {
  check_golden(path, actual_bytes, Form::Bytes, where);
}

void expect_golden_text(std::string_view path, std::string_view actual_text, SourceLocation where) {
  check_golden(path, actual_text, Form::Text, where);
}

}  // namespace runner
