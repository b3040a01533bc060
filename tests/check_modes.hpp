// The two modes that environment variables switch the golden checks into;
// with both variables unset the checks behave as they always do. They are
// the runner's golden files (runner/golden.hpp) under the suite's own
// variables, with the checks' own messages.
//
// GOLDEN_VESK_BLESS: the exit-code and standard-output checks record what
// the tool did into the golden files instead of comparing, and pass. A file
// is written only when it changes, atomically, and named in the test's
// output; the run ends with the list of the files written, on standard
// error. A run cut short leaves no temporary file in the golden directory.
// Where CI is set, every scenario refuses instead.
//
// GOLDEN_VESK_DIFF: a failing exit-code or standard-output check prints a
// unified diff of the golden file against what the tool did into the test's
// output, just before its failure.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "runner/runner.hpp"

namespace golden {

using runner::SourceLocation;

// Whether the variable switches its mode on: set, neither empty nor "0" (a
// value that is not text is neither).
bool switched_on(const char* variable);

// The message of every scenario of a bless run where CI is set.
std::string bless_refused_message();

// Stops with bless_refused_message when GOLDEN_VESK_BLESS is switched on and
// CI is set (to anything): the first step of every scenario.
void refuse_bless_in_ci(SourceLocation where = SourceLocation::current());

// Whether GOLDEN_VESK_BLESS is switched on; stops as refuse_bless_in_ci.
bool bless_mode(SourceLocation where = SourceLocation::current());

// Record the tool's exit code in <case>.exitcode as "<code>\n", and its
// standard output in <case>.stdout. An exit-code file that already holds
// that code, in whatever form the check accepts (" 3 ", "+3"), is left as
// it stands, as is a standard-output file that holds those bytes. A golden
// file that is a link is replaced by a regular file, and what it points at
// is left as it is. Stop with "Failed to read <path>: <error text>" when a
// named pipe or a device stands there, and with "Failed to write <path>:
// <error text>" when the file cannot be written.
void bless_exit_code(std::int32_t actual, std::string_view case_name,
                     SourceLocation where = SourceLocation::current());
void bless_stdout(std::string_view actual, std::string_view case_name,
                  SourceLocation where = SourceLocation::current());

// The lines that end a bless run, for the files written in it (project
// relative, forward slashes, sorted).
std::string blessed_files_text(const std::vector<std::string>& written);

// Whether GOLDEN_VESK_DIFF is switched on.
bool diff_mode();

// The readable mismatches of the two checks: a unified diff whose "---"
// line names the golden file, relative to the project directory.
std::string exit_code_diff(std::string_view case_name, std::int32_t expected, std::int32_t actual);
std::string stdout_diff(std::string_view case_name, std::string_view expected,
                        std::string_view actual);

}  // namespace golden
