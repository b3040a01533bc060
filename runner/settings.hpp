// The runner's settings: the option table, the reading of the command line
// and the environment into one RunSettings record, and the help.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

namespace runner {

enum class IgnoredMode { Normal, Include, Only };
enum class ColorMode { Auto, Always, Never };
enum class ReportFormat { Pretty, Terse, Json, Junit };

struct TimeLimits {
  std::chrono::nanoseconds warn{};
  std::chrono::nanoseconds critical{};
};

struct TimeSettings {
  bool fail_on_excess = false;
  TimeLimits unit;
  TimeLimits integration;
  TimeLimits doctest;
};

// One shard of a run that a build system spreads over several processes:
// `index` counts from 0 and is below `total`.
struct TestShard {
  std::size_t index = 0;
  std::size_t total = 1;
};

struct RunSettings {
  bool list = false;
  std::vector<std::string> filters;
  bool exact = false;
  std::vector<std::string> skip;
  bool exclude_should_panic = false;
  bool force_run_in_process = false;
  bool abort_on_failure = false;
  IgnoredMode ignored_mode = IgnoredMode::Normal;
  bool tests_enabled = true;
  bool bench_mode = false;
  std::optional<std::string> logfile;
  bool no_capture = false;
  ColorMode color = ColorMode::Auto;
  ReportFormat format = ReportFormat::Pretty;
  bool shuffle = false;
  std::optional<std::uint64_t> shuffle_seed;
  std::optional<std::size_t> test_threads;  // never 0
  std::optional<TimeSettings> time_settings;
  bool fail_fast = false;
  bool show_output = false;
  // Set only by a build system's test protocol, never by an option.
  std::optional<TestShard> shard;
  // Set only by RUNNER_JUNIT_DETAIL (report_files.hpp), never by an option:
  // the JUnit document tells what CI servers show, under the program's name,
  // and every test's time is measured for it.
  bool junit_detail = false;
  std::string program_name = {};
};

// The help was written to standard output.
struct HelpShown {};

// An option error, to be printed as "error: <text>".
struct OptionError {
  std::string text;
};

using ParseOutcome = std::variant<RunSettings, HelpShown, OptionError>;

// Reads the process's arguments (the first is the program's name) and the
// environment. Invalid environment values end the process (status 101).
ParseOutcome parse_run_settings(const std::vector<std::string>& arguments);

// What the settings step reads and writes besides its arguments: the
// process's environment and console, or a test's stand-ins for them.
struct SettingsHost {
  // The variable's value, or nullopt when it is not set. The process's
  // environment gives only values that are text (one that is not counts as
  // unset); a test's may give any bytes, which are checked again.
  std::function<std::optional<std::string>(const char* name)> variable;
  std::function<std::error_code(std::string_view bytes)> write_stdout;
  std::function<std::error_code(std::string_view bytes)> write_stderr;
};

SettingsHost process_settings_host();

ParseOutcome parse_run_settings(const std::vector<std::string>& arguments,
                                const SettingsHost& host);

// The whole help, for the program name given.
std::string help_text(std::string_view program_name);

}  // namespace runner
