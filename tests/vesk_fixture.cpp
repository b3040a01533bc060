#include "tests/vesk_fixture.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <vector>

#include "runner/io_error.hpp"
#include "runner/platform/environment.hpp"
#include "runner/report_escaping.hpp"
#include "runner/text.hpp"
#include "tests/check_modes.hpp"
#include "tests/file_bytes.hpp"
#include "tests/platform/paths.hpp"
#include "tests/platform/process.hpp"
#include "tests/platform/temp_dir.hpp"

namespace golden {
namespace fs = std::filesystem;
namespace {

using golden::platform::utf8_path;
using golden::platform::utf8_text;

std::string text_of(const fs::path& path) { return runner::decode_utf8_lossy(utf8_text(path)); }

// VESK_BINARY when it is set and text (even when empty), else the default
// tool path. Read anew for every command.
fs::path tool_path() {
  if (const std::optional<std::string> override_path =
          runner::platform::environment_text("VESK_BINARY")) {
    return utf8_path(*override_path);
  }
  return default_tool_path();
}

std::vector<std::pair<std::string, std::string>> fixture_variables(const IsolatedHome& home,
                                                                   const std::string& tool_text) {
  return {
      {"HOME", utf8_text(home.path())},
      {"USERPROFILE", utf8_text(home.path())},
      {"KIV_HOME", utf8_text(home.path() / ".kiv")},
      {"VESK", tool_text},
      {"LIVE", tool_text + " live"},
  };
}

// The isolated homes that exist now, for a run cut short to remove.
class LiveHomes {
 public:
  // Makes the directory under the lock, so that remove_all never misses
  // one; nothing is made once the homes are closed.
  std::error_code make(std::string& path) {
    const std::lock_guard lock(mutex_);
    if (closed_) return std::make_error_code(std::errc::operation_canceled);
    paths_.reserve(paths_.size() + 1);  // so that listing it cannot fail below
    if (auto error = golden::platform::make_temp_dir("vesk-home-", path)) return error;
    paths_.push_back(path);
    return {};
  }

  void forget(const std::string& path) {
    const std::lock_guard lock(mutex_);
    std::erase(paths_, path);
  }

  // Keeps the lock: the process is ending, and no home is made or released
  // by a scenario any more. Once per process.
  void close() noexcept {
    mutex_.lock();
    closed_ = true;
  }

  // After close, on its thread.
  void remove_all() noexcept {
    for (const std::string& path : paths_) golden::platform::remove_tree(path);
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> paths_;
  bool closed_ = false;
};

LiveHomes& live_homes() {
  // Never destroyed: a run cut short may need it from any thread.
  static LiveHomes* const homes = new LiveHomes();
  return *homes;
}

// What a run cut short must not leave behind: the tools still running, and
// their homes. The homes go as soon as the tools are told to end, in case one
// is slow to go and a second Ctrl-C ends the process while it is awaited,
// and again once the tools are gone, for what they wrote as they went.
void release_everything() {
  golden::platform::stop_running_children();
  LiveHomes& homes = live_homes();
  homes.close();
  homes.remove_all();
  golden::platform::wait_for_stopped_children();
  homes.remove_all();
}

void release_everything_when_cut_short() {
  static const bool registered = (runner::at_cut_short(&release_everything), true);
  (void)registered;
}

// The length of append_decimal_list's text for the bytes: the brackets, the
// digits of each byte, and ", " between bytes.
std::size_t decimal_list_size(std::string_view bytes) {
  std::size_t size = 2;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    size += byte >= 100 ? 3 : byte >= 10 ? 2 : 1;
  }
  if (!bytes.empty()) size += 2 * (bytes.size() - 1);
  return size;
}

// Appends the bytes as "[<byte>, <byte>, ...]" in decimal.
void append_decimal_list(std::string& text, std::string_view bytes) {
  text += '[';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) text += ", ";
    char digits[3];
    const auto end =
        std::to_chars(digits, digits + sizeof digits, static_cast<unsigned char>(bytes[i])).ptr;
    text.append(digits, end);
  }
  text += ']';
}

// "<head>[<left bytes>]<middle>[<right bytes>]", with the bytes in decimal
// as append_decimal_list writes them, built in `message` (empty, with room
// reserved) in place of the left bytes, which it takes over: their list is
// up to five times their size, and holding the bytes beside it would add a
// sixth.
void append_mismatch(std::string& message, std::string_view head, std::string left,
                     std::string_view middle, std::string_view right) {
  const std::size_t left_size = left.size();
  const std::size_t left_list = decimal_list_size(left);
  // The left bytes go first where the message will be, and are released
  // before it grows to its whole size.
  message += left;
  std::string().swap(left);
  message.resize(head.size() + left_list);
  message += middle;
  append_decimal_list(message, right);
  // Back to front, so that each byte is read before its place is written:
  // the text of byte i starts after position i.
  char* const text = message.data();
  std::size_t at = head.size() + left_list;
  text[--at] = ']';
  for (std::size_t i = left_size; i-- > 0;) {
    char digits[3];
    const auto end =
        std::to_chars(digits, digits + sizeof digits, static_cast<unsigned char>(text[i])).ptr;
    at -= static_cast<std::size_t>(end - digits);
    std::copy(digits, end, text + at);
    if (i > 0) {
      constexpr std::string_view kSeparator = ", ";
      at -= kSeparator.size();
      std::copy(kSeparator.begin(), kSeparator.end(), text + at);
    }
  }
  text[--at] = '[';
  std::copy(head.begin(), head.end(), text);
}

}  // namespace

fs::path golden_dir() { return project_dir() / "tests/golden/vesk"; }

fs::path default_tool_path() {
  return (project_dir() / "target" / "debug" / "vesk")
      .replace_extension(platform::executable_suffix());
}

std::string registered_source_path(std::string_view project_relative) {
  return runner::with_native_separators(project_relative);
}

std::string forward_slash(const fs::path& path) {
  std::string text = text_of(path);
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  return text;
}

std::string unexpected_error(std::string_view detail) {
  return "a step that had to succeed returned an error: " + std::string(detail);
}

std::string read_golden_file(const fs::path& file, SourceLocation where) {
  std::string bytes;
  if (const auto error = read_all(file, bytes)) {
    runner::fail("Failed to read " + text_of(file) + ": " + runner::os_error_text(error), where);
  }
  return bytes;
}

std::variant<std::int32_t, ExitCodeError> parse_exit_code(std::string_view text) {
  if (text.empty()) return ExitCodeError::Empty;
  const bool negative = text.front() == '-';
  if (text.front() == '+' || text.front() == '-') text.remove_prefix(1);
  if (text.empty()) return ExitCodeError::InvalidDigit;
  // Accumulating towards the sign's side keeps INT32_MIN in range; digits
  // are checked one by one from the left, so a digit that overflows is
  // reported before any stray character after it.
  std::int32_t value = 0;
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  for (const char c : text) {
    if (c < '0' || c > '9') return ExitCodeError::InvalidDigit;
    const std::int32_t digit = c - '0';
    if (negative) {
      if (value < (kMin + digit) / 10) return ExitCodeError::BelowRange;
      value = value * 10 - digit;
    } else {
      if (value > (kMax - digit) / 10) return ExitCodeError::AboveRange;
      value = value * 10 + digit;
    }
  }
  return value;
}

std::string exit_code_error_detail(ExitCodeError error) {
  switch (error) {
    case ExitCodeError::Empty: return "exit code not parsed: empty text";
    case ExitCodeError::InvalidDigit: return "exit code not parsed: invalid digit";
    case ExitCodeError::AboveRange:
      return "exit code not parsed: number above the signed 32-bit range";
    case ExitCodeError::BelowRange:
      return "exit code not parsed: number below the signed 32-bit range";
  }
  return "exit code not parsed";
}

std::int32_t read_exit_code_file(const fs::path& file, SourceLocation where) {
  const std::string bytes = read_golden_file(file, where);
  if (!runner::is_valid_utf8(bytes)) {
    runner::fail("Failed to read " + text_of(file) + ": stream did not contain valid UTF-8", where);
  }
  const auto parsed = parse_exit_code(runner::trim_white_space(bytes));
  if (const auto* error = std::get_if<ExitCodeError>(&parsed)) {
    runner::fail(unexpected_error(exit_code_error_detail(*error)), where);
  }
  return std::get<std::int32_t>(parsed);
}

std::int32_t expected_exit_code(std::string_view case_name, SourceLocation where) {
  return read_exit_code_file(golden_dir() / (std::string(case_name) + ".exitcode"), where);
}

std::string expected_stdout(std::string_view case_name, SourceLocation where) {
  return read_golden_file(golden_dir() / (std::string(case_name) + ".stdout"), where);
}

IsolatedHome::IsolatedHome(IsolatedHome&& other) noexcept
    : path_(std::exchange(other.path_, fs::path())) {}

IsolatedHome& IsolatedHome::operator=(IsolatedHome&& other) noexcept {
  if (this != &other) {
    release();
    path_ = std::exchange(other.path_, fs::path());
  }
  return *this;
}

IsolatedHome::~IsolatedHome() { release(); }

void IsolatedHome::release() noexcept {
  if (path_.empty()) return;
  golden::platform::remove_tree(utf8_text(path_));
  live_homes().forget(utf8_text(path_));
}

std::string settings_text(std::string_view tool_text) {
  const std::string tool = runner::json_escape(tool_text);
  return R"({"env":{"VESK":")" + tool + R"(","LIVE":")" + tool + R"( live"},"hooks":{}})";
}

IsolatedHome isolated_home(SourceLocation where) {
  // A bless run where CI is set stops here, before any tool runs, so that
  // every scenario fails alike.
  refuse_bless_in_ci(where);
  release_everything_when_cut_short();
  std::string created;
  if (const auto error = live_homes().make(created)) {
    runner::fail(unexpected_error(runner::io_error_detail(error)), where);
  }
  // Owned from here on, so a stop below still removes it.
  IsolatedHome home{utf8_path(created)};
  const fs::path claude = home.path() / ".claude";
  std::error_code error;
  fs::create_directories(claude, error);
  if (error) runner::fail(unexpected_error(runner::io_error_detail(error)), where);
  const std::string settings = settings_text(forward_slash(default_tool_path()));
  if (const auto write_error = write_all(claude / "settings.json", settings)) {
    runner::fail(unexpected_error(runner::io_error_detail(write_error)), where);
  }
  return home;
}

Command& Command::arg(std::string_view arg) {
  request_.args.emplace_back(arg);
  return *this;
}

Command& Command::args(std::initializer_list<std::string_view> args) {
  for (const std::string_view arg : args) request_.args.emplace_back(arg);
  return *this;
}

Command tool_command(const IsolatedHome& home) {
  const fs::path tool = tool_path();
  return Command({.program = utf8_text(tool),
                  .args = {},
                  .added_env = fixture_variables(home, forward_slash(tool))});
}

std::string shell_word(std::string_view text) {
  const auto plain = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("_/.,:+=@%-").find(c) != std::string_view::npos;
  };
  bool needs_quotes = text.empty();
  for (const char c : text) needs_quotes = needs_quotes || !plain(c);
  if (!needs_quotes) return std::string(text);
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";  // close the quotes, an escaped quote, reopen
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

std::string pipeline_script(std::string_view tool_text, std::string_view echo_text,
                            std::string_view target, std::string_view sender) {
  std::string script = "echo '";
  script += echo_text;
  script += "' | ";
  script += shell_word(tool_text);
  script += " deliver ";
  script += target;
  script += ' ';
  script += sender;
  return script;
}

Command pipeline_command(const IsolatedHome& home, std::string_view echo_text,
                         std::string_view target, std::string_view sender) {
  const std::string tool_text = forward_slash(default_tool_path());
  return Command({.program = "bash",
                  .args = {"-c", pipeline_script(tool_text, echo_text, target, sender)},
                  .added_env = fixture_variables(home, tool_text)});
}

std::string stderr_text(const CommandResult& result) {
  return runner::decode_utf8_lossy(result.stderr_bytes);
}

CommandResult run(const Command& command, std::string_view start_message, SourceLocation where) {
  CommandResult result;
  if (const auto error = golden::platform::run_process(command.request(), result)) {
    runner::fail(std::string(start_message) + ": " + runner::io_error_detail(error), where);
  }
  return result;
}

void run_ignoring_result(const Command& command) {
  CommandResult result;
  // Whether it started, how it ended and what it wrote are all of no
  // interest to the caller.
  (void)golden::platform::run_process(command.request(), result);
}

void check_exit_code(const CommandResult& result, std::string_view case_name,
                     SourceLocation where) {
  if (bless_mode(where)) {
    bless_exit_code(result.exit_code, case_name, where);
    return;
  }
  const std::int32_t expected = expected_exit_code(case_name, where);
  if (result.exit_code != expected && diff_mode()) {
    runner::print_out(exit_code_diff(case_name, expected, result.exit_code));
  }
  runner::assert_eq(result.exit_code, expected, "exit code mismatch for " + std::string(case_name),
                    where);
}

void check_stdout(CommandResult& result, std::string_view case_name, SourceLocation where) {
  if (bless_mode(where)) {
    bless_stdout(result.stdout_bytes, case_name, where);
    return;
  }
  const std::string expected = expected_stdout(case_name, where);
  if (result.stdout_bytes != expected) {
    std::size_t printed = 0;
    if (diff_mode()) {
      const std::string diff = stdout_diff(case_name, expected, result.stdout_bytes);
      runner::print_out(diff);
      printed = diff.size();
    }
    // Up to five bytes of message per byte of output: built once, at its
    // final size, in place of the output, with room for the runner's report
    // around it and for the diff printed before it, which the runner puts
    // in front of it in place.
    constexpr std::string_view kHead = "assertion `left == right` failed\n  left: ";
    constexpr std::string_view kRight = "\n right: ";
    std::string message =
        runner::failure_message_buffer(kHead.size() + decimal_list_size(result.stdout_bytes) +
                                       kRight.size() + decimal_list_size(expected) + printed);
    append_mismatch(message, kHead, std::move(result.stdout_bytes), kRight, expected);
    runner::fail(std::move(message), where);
  }
}

void check_stderr(const CommandResult& result, std::string_view marker,
                  std::string_view message_head, SourceLocation where) {
  const std::string text = stderr_text(result);
  if (text.find(marker) == std::string::npos) {
    runner::fail(std::string(message_head) + ", got: " + text, where);
  }
}

void check_file(const IsolatedHome& home, std::string_view relative, SourceLocation where) {
  std::error_code error;
  const fs::file_status status = fs::status(home.path() / relative, error);
  if (error || !fs::exists(status)) {
    runner::fail("assertion failed: home.path().join(\"" + std::string(relative) + "\").exists()",
                 where);
  }
}

}  // namespace golden
