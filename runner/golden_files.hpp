// The pieces of the golden checks, for checks of a suite's own that keep
// their own messages (the golden suite's exit-code and standard-output
// checks) and share the bless and diff modes of runner/golden.hpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "runner/golden.hpp"

namespace runner::golden {

// Whether the variable switches its mode on: set, neither empty nor "0" (a
// value that is not text is neither).
bool switched_on(const std::string& variable);

// "<bless variable> is set, and so is CI: golden files are never
// re-recorded in a CI run".
std::string bless_refused_message(const GoldenFiles& settings);

// Whether the settings' bless variable is switched on. Stops with
// bless_refused_message when CI is set too (to anything). The first time it
// is on, the list of the files written is set to end the run, with this
// settings' review hint.
bool bless_mode(const GoldenFiles& settings, const SourceLocation& where);

bool diff_mode(const GoldenFiles& settings);

// The golden file's path in UTF-8: `path` from the settings' directory, or
// from that of the caller's source file when the settings name none.
std::string golden_path(const GoldenFiles& settings, std::string_view path,
                        const SourceLocation& where);

// The file as bless and the diff name it: relative to the settings'
// names_relative_to, in forward slashes.
std::string shown_name(const GoldenFiles& settings, const std::string& file);

// The file's bytes, or nullopt when it cannot be read (a missing file
// included; its error in `read_error` when given). Stops with "Failed to
// read <path>: <error text>" when a named pipe or a device stands there: no
// golden file's to read or replace.
std::optional<std::string> existing_bytes(const std::string& file, const SourceLocation& where,
                                          std::error_code* read_error = nullptr);

// Writes the bytes to the file atomically, replacing a link there, making
// missing directories; prints "bless: wrote <name>" into the test's output
// and adds the name to the run's list. Stops with "Failed to write <path>:
// <error text>" when it cannot.
void write_blessed(const GoldenFiles& settings, const std::string& file, std::string_view bytes,
                   const SourceLocation& where);

// The lines that end a bless run, for the files written in it (sorted).
std::string blessed_files_text(const std::vector<std::string>& written,
                               std::string_view review_hint);

// The readable mismatch: a unified diff whose "---" line names the golden
// file.
std::string golden_diff(const GoldenFiles& settings, const std::string& file,
                        std::string_view expected, std::string_view actual,
                        std::string_view actual_label);

// The text with every carriage return and line feed made a line feed.
std::string with_line_feeds(std::string_view text);

}  // namespace runner::golden
