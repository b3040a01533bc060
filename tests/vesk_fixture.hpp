// The machinery the golden scenarios share: the golden files, the isolated
// home each scenario runs the tool in, the commands that start the tool
// (directly or behind a bash pipeline), and the checks of their results.
//
// Every operation that can stop a scenario takes the caller's source
// location as a defaulted last argument, so a failure is reported at the
// scenario's own line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

#include "runner/runner.hpp"
#include "tests/platform/process.hpp"

namespace golden {

using runner::SourceLocation;

// The project's root directory: fixed when the suite is built by CMake
// (project_dir.cpp), found in the test's runfiles tree when it runs under
// Bazel (project_dir_runfiles.cpp).
std::filesystem::path project_dir();

// <project>/tests/golden/vesk: where the <case>.exitcode and <case>.stdout
// files live.
std::filesystem::path golden_dir();

// The exit code recorded in <case>.exitcode.
std::int32_t expected_exit_code(std::string_view case_name,
                                SourceLocation where = SourceLocation::current());

// The bytes recorded in <case>.stdout.
std::string expected_stdout(std::string_view case_name,
                            SourceLocation where = SourceLocation::current());

// <project>/target/debug/vesk, with the extension of programs (vesk.exe on
// Windows): where the build leaves the tool.
std::filesystem::path default_tool_path();

// A project-relative source path as the suite registers it: with the
// platform's separator (tests\golden_vesk.cpp on Windows).
std::string registered_source_path(std::string_view project_relative);

// The path as text (bytes that are not UTF-8 shown as U+FFFD) with every
// backslash turned into a forward slash.
std::string forward_slash(const std::filesystem::path& path);

// A fresh directory under the system's temporary directory, holding only
// .claude/settings.json. Owned by one scenario; removed with everything in it
// when released, errors ignored.
class IsolatedHome {
 public:
  explicit IsolatedHome(std::filesystem::path path) : path_(std::move(path)) {}
  IsolatedHome(IsolatedHome&& other) noexcept;
  IsolatedHome& operator=(IsolatedHome&& other) noexcept;
  IsolatedHome(const IsolatedHome&) = delete;
  IsolatedHome& operator=(const IsolatedHome&) = delete;
  ~IsolatedHome();

  const std::filesystem::path& path() const { return path_; }

 private:
  void release() noexcept;

  std::filesystem::path path_;  // empty once moved from
};

// Stops first when bless mode is asked for where CI is set.
IsolatedHome isolated_home(SourceLocation where = SourceLocation::current());

// A program, its arguments and the variables added to its environment.
class Command {
 public:
  explicit Command(golden::platform::ProcessRequest request) : request_(std::move(request)) {}

  Command& arg(std::string_view arg);
  Command& args(std::initializer_list<std::string_view> args);
  const golden::platform::ProcessRequest& request() const { return request_; }

 private:
  golden::platform::ProcessRequest request_;
};

// The tool path (VESK_BINARY when set and valid UTF-8, read anew each time,
// else the default tool path) with the five fixture variables, no arguments.
Command tool_command(const IsolatedHome& home);

// bash -c "echo '<echo_text>' | <T> deliver <target> <sender>", where <T> is
// the default tool path, with the fixture variables naming that same path.
Command pipeline_command(const IsolatedHome& home, std::string_view echo_text,
                         std::string_view target, std::string_view sender);

// Exit code (-1 for a child ended by a signal), standard output, standard
// error.
using CommandResult = golden::platform::ProcessResult;

// Standard error decoded as UTF-8, each invalid sequence one U+FFFD.
std::string stderr_text(const CommandResult& result);

// Runs the command to its end. Stops the scenario with "<start_message>:
// <error detail>" when it cannot be started or waited for.
CommandResult run(const Command& command, std::string_view start_message,
                  SourceLocation where = SourceLocation::current());

// Runs the command for its effect alone: a failure to start it, its exit
// code and its outputs are all ignored.
void run_ignoring_result(const Command& command);

// Stops unless the exit code equals the one in <case>.exitcode. The two
// checks below record instead in bless mode, and show a diff before
// stopping in diff mode (tests/check_modes.hpp).
void check_exit_code(const CommandResult& result, std::string_view case_name,
                     SourceLocation where = SourceLocation::current());

// Stops unless standard output equals the bytes of <case>.stdout. A stop
// takes the standard output out of `result`: the message that lists it is
// built in its place, since it may be hundreds of MiB.
void check_stdout(CommandResult& result, std::string_view case_name,
                  SourceLocation where = SourceLocation::current());

// Stops with "<message_head>, got: <stderr text>" unless the stderr text
// contains the marker.
void check_stderr(const CommandResult& result, std::string_view marker,
                  std::string_view message_head, SourceLocation where = SourceLocation::current());

// Stops unless <home>/<relative> exists (following symbolic links).
void check_file(const IsolatedHome& home, std::string_view relative,
                SourceLocation where = SourceLocation::current());

// The pieces below are what the operations above are made of, open to the
// fixture's own tests.

// The full text of .claude/settings.json for a tool path in forward-slash
// form (escaped as a JSON string needs).
std::string settings_text(std::string_view tool_text);

// The pipeline's script for a tool path in forward-slash form (quoted for
// the shell when it holds anything beyond [A-Za-z0-9_/.,:+=@%-]).
std::string pipeline_script(std::string_view tool_text, std::string_view echo_text,
                            std::string_view target, std::string_view sender);

// The text as one shell word: unchanged when it needs no quoting, else in
// single quotes.
std::string shell_word(std::string_view text);

// Why the text of an exit-code file is not a signed 32-bit integer.
enum class ExitCodeError { Empty, InvalidDigit, AboveRange, BelowRange };

// The error's diagnostic form, naming its reason.
std::string exit_code_error_detail(ExitCodeError error);

// One optional sign and decimal digits, nothing else, in the signed 32-bit
// range.
std::variant<std::int32_t, ExitCodeError> parse_exit_code(std::string_view text);

// Reads an exit-code file as expected_exit_code does.
std::int32_t read_exit_code_file(const std::filesystem::path& file,
                                 SourceLocation where = SourceLocation::current());

// Reads a whole file's bytes, stopping with "Failed to read <path>: <error
// text>" when it cannot.
std::string read_golden_file(const std::filesystem::path& file,
                             SourceLocation where = SourceLocation::current());

// The fixed text of a stop caused by an operation that had to succeed.
std::string unexpected_error(std::string_view detail);

}  // namespace golden
