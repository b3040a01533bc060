// What the end-to-end tests of the console reports share: starting the
// golden suite or one of the runner's sample suites with none of the runner's
// variables inherited, files written and read, and the exact comparison that
// explains a difference line by line.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/e2e/run_program.hpp"

namespace e2e {

using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The golden suite, the runner's sample suite, the small suite whose rows
// carry data, the one whose tests write to the standard C++ streams, and the
// one that checks against golden files of its own.
enum class Suite { Golden, Samples, Rows, Streams, GoldenFiles };

// The variables that change what the runner, the golden fixture or the
// sample suite do: every run of a suite starts without them, so that no
// developer's or build system's environment leaks into the tests.
extern const std::vector<std::string> kSuiteVariables;

// Runs a suite with the arguments; `set` adds variables after the runner's
// own (and VESK_BINARY) have been removed from the inherited environment.
// `while_running` as in ProgramCall.
ProgramResult run_suite(Suite suite, std::vector<std::string> arguments,
                        const Environment& set = {}, OutputWiring wiring = OutputWiring::Separate,
                        const std::function<void(int pid)>& while_running = {});

// The file's bytes; a test failure and nothing when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// Writes a shell script that only its owner may run.
void write_script(const std::filesystem::path& path, std::string_view text);

// A test failure showing the differing lines when the texts differ.
void expect_same_text(std::string_view expected, std::string_view actual);

// The text's lines, without their line feeds.
std::vector<std::string> lines_of(std::string_view text);

}  // namespace e2e
