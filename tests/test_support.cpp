/*
 * Supplies the tests with file access, a private temporary directory and expected error texts in
 * the form the current system uses. debug_form and display_form write those texts from an OsError,
 * and masked brings real output to the same form, so the two can be compared. Both sides depend on
 * windows_forms and share one placeholder for the system's message.
 */
#include "tests/test_support.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <system_error>

#include "runner/runner.hpp"
#include "tests/platform/paths.hpp"
#include "tests/platform/process.hpp"

namespace test_support {
namespace fs = std::filesystem;

namespace {

constexpr const char* kSystemMessage = "<system message>";

}  // namespace

// env_ takes its value from tree_, so tree_ must stay declared before it in the class: members are
// initialised in declaration order, whatever this list says.
FreshTmpdir::FreshTmpdir() : tree_(), env_(temp_dir_variable(), tree_.text()) {}

std::string FreshTmpdir::leftovers() const {
  std::string names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(path(), error)) {
    names += text_of(entry.path().filename()) + " ";
  }
  // An empty result therefore means the directory was listed and held nothing, not that opening it
  // failed.
  if (error) names += "(cannot list: " + error.message() + ")";
  return names;
}

void write_file(const fs::path& file, std::string_view bytes) {
  fs::create_directories(file.parent_path());
  // Binary mode keeps line feeds as they are on Windows, so golden bytes compare exactly.
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing brings a buffered write error to light here; a file that could not be opened fails
  // the same test.
  if (!stream.flush()) throw std::runtime_error("cannot write " + text_of(file));
}

std::string read_file(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  if (!stream) throw std::runtime_error("cannot read " + text_of(file));
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

std::string text_of(const fs::path& path) { return golden::platform::utf8_text(path); }

std::string debug_form(const OsError& error) {
  const bool windows = windows_forms();
  return "Os { code: " + std::to_string(windows ? error.windows_code : error.posix_code) +
         ", kind: " + (windows ? error.windows_kind : error.posix_kind) + ", message: \"" +
         (windows ? kSystemMessage : error.posix_message) + "\" }";
}

std::string display_form(const OsError& error) {
  const bool windows = windows_forms();
  // The std::string is needed for the joining: two plain character pointers cannot be added.
  return (windows ? kSystemMessage : error.posix_message) + std::string(" (os error ") +
         std::to_string(windows ? error.windows_code : error.posix_code) + ")";
}

std::string masked(std::string text) {
  if (!windows_forms()) return text;
  static const std::regex debug(R"re((Os \{ code: -?\d+, kind: \w+, message: ")[^\n]*?(" \}))re");
  text = std::regex_replace(text, debug, std::string("$1") + kSystemMessage + "$2");
  // "...: <message> (os error N)": the message runs from the last ": "
  // before its code.
  constexpr std::string_view kCode = " (os error ";
  // In "open: Gone (os error 2)" the code starts at 10 and the colon is at 4, so the four
  // characters from 6 are replaced.
  for (std::size_t at = text.find(kCode); at != std::string::npos; at = text.find(kCode, at + 1)) {
    const std::size_t line_start = text.rfind('\n', at) + 1;  // npos + 1 is 0
    const std::size_t colon = text.rfind(": ", at);
    // Without a ": " on the same line the start of the message is unknown, and the text is left
    // alone rather than cut into the line before.
    if (colon == std::string::npos || colon < line_start) continue;
    text.replace(colon + 2, at - colon - 2, kSystemMessage);
    // The replacement changes the length, so the position moves to where the code now starts; the
    // next search begins one past it and cannot find it again.
    at = colon + 2 + std::string_view(kSystemMessage).size();
  }
  return text;
}

constinit const OsError kNoSuchFile = {2, "NotFound", "No such file or directory", 2, "NotFound"};
// Windows has a separate code for a missing directory, so display_form ends in "(os error 3)"
// there and "(os error 2)" on POSIX systems.
constinit const OsError kNoSuchDirectory = {2, "NotFound", "No such file or directory", 3,
                                            "NotFound"};

std::string with_system_separators(std::string_view path) {
  std::string text(path);
  if (windows_forms()) std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

fs::path program_path(const fs::path& directory, std::string_view name) {
  return directory / (std::string(name) + golden::platform::executable_suffix());
}

// Only runner::TestFailure becomes a Stop. Any other exception passes through to the caller, so an
// unexpected error is not mistaken for a scenario's own failure.
std::optional<Stop> stop_of(const std::function<void()>& body) {
  try {
    body();
  } catch (const runner::TestFailure& stop) {
    return Stop{stop.message(), stop.where().file, stop.where().line};
  }
  return std::nullopt;
}

}  // namespace test_support
