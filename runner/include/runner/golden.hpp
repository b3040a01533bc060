// Golden files: a test compares what it made with a file kept beside its
// source, and a run with the bless variable switched on records what it
// made into that file instead.
//
//   runner::expect_golden("golden/report.bin", render_report());
//   runner::expect_golden_text("golden/help.txt", help_text());
//
//   RUNNER_BLESS=1 build/my_tests    # record, then review with git diff
//   RUNNER_DIFF=1 build/my_tests     # a mismatch shows a line diff first
#pragma once

#include <string>
#include <string_view>

#include "runner/test_case.hpp"

namespace runner {

// How a suite's golden checks find their files and what switches them.
struct GoldenFiles {
  // Where relative golden paths start. Empty: the directory of the source
  // file that calls the check, as the compiler names it. A relative name
  // (Bazel's, or that of a build that maps the file prefix) is taken from
  // the working directory, which under Bazel is the runfiles tree.
  std::string directory;
  // What the names that bless prints are relative to; empty: the whole
  // path, in forward slashes.
  std::string names_relative_to;
  // Set, neither empty nor "0": the checks record instead of comparing.
  std::string bless_variable = "RUNNER_BLESS";
  // Set, neither empty nor "0": a mismatch prints a line diff first.
  std::string diff_variable = "RUNNER_DIFF";
  // What the list that ends a bless run says after "changed, ".
  std::string review_hint = "to review with `git diff`";
};

// Replaces the settings every later check uses; call it once, before the
// run (from main, say).
void set_golden_files(GoldenFiles settings);

// The settings now in force.
GoldenFiles golden_files();

// Compares the bytes with those of the golden file at `path` (relative to
// the settings' directory, or absolute), exactly. A mismatch or a file that
// cannot be read is a failed check that lets the test go on, as
// runner::expect_eq's: "golden file <name> differs from the actual bytes"
// or "Failed to read <path>: <error text>", each followed by a line that
// says how to see the difference or how to record the file.
//
// In bless mode the bytes are written to the file instead, unless it holds
// them already, atomically (an unguessable temporary name beside it, made
// exclusively, renamed over it); missing directories are made, and a
// symbolic link there is replaced by the file. The test's output gets
// "bless: wrote <name>", and the run ends with the list of the files
// written, on standard error. Where CI is set, bless mode stops the test
// instead. A golden file that is a named pipe or a device stops the test in
// both modes with "Failed to read <path>: a named pipe, not a regular file"
// (or "a device"), without waiting on it.
void expect_golden(std::string_view path, std::string_view actual_bytes,
                   SourceLocation where = SourceLocation::current());

// The same for text, where a line end is a line end: a carriage return and
// line feed compares as a line feed, on either side, so that a golden file
// checked out with Windows line ends still matches; everything else
// compares byte for byte, and the diff shows the lines without that
// difference. Bless writes the text as given, and leaves a file that holds
// it up to line ends as it is.
void expect_golden_text(std::string_view path, std::string_view actual_text,
                        SourceLocation where = SourceLocation::current());

}  // namespace runner
