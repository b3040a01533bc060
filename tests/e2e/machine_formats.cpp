/*
 * Starts a suite in a given format under a controlled environment, has outside programs judge a
 * document, and evens out text before it is compared. The checkers take a path, so read_back and
 * validate_with_junit_schema first write the document to a temporary file, run the checker through
 * run_program while that file exists, and turn its exit code and output into a ConsumerReading.
 * The masking functions work on text alone, and expect_same_report turns any difference that is
 * left into a test failure.
 */
#include "tests/e2e/machine_formats.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <regex>
#include <system_error>

#include "runner/text_diff.hpp"
#include "tests/e2e/suites.hpp"

namespace e2e {
namespace {

// Debian's interpreter: the one that sees the python3-junitparser package,
// whatever python3 comes first on the search path.
constexpr const char* kPython = "/usr/bin/python3";
// Debian's libxml2-utils puts it there.
constexpr const char* kXmllint = "/usr/bin/xmllint";

// A file that holds one document for the checker and is removed with it.
class DocumentFile {
 public:
  explicit DocumentFile(std::string_view document) {
    std::string pattern = (std::filesystem::temp_directory_path() / "e2e-report-XXXXXX").string();
    // mkstemp overwrites the six X's in place, so it needs a writable buffer, and `pattern` holds
    // the real path only after this call.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw std::system_error(errno, std::system_category(), "mkstemp");
    path_ = pattern;
    // write may take fewer bytes than offered: if 4 of 10 are taken, the next round offers the
    // other 6. An empty document skips the loop and leaves an empty file.
    while (!document.empty()) {
      const ssize_t written = ::write(fd, document.data(), document.size());
      // A signal came before anything was written, so the same bytes are offered again.
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) {
        // Saved first because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        throw std::system_error(error, std::system_category(), "write");
      }
      document.remove_prefix(static_cast<std::size_t>(written));
    }
    ::close(fd);
  }
  // A copy would remove the same path a second time, possibly while the other object still needs
  // the file.
  DocumentFile(const DocumentFile&) = delete;
  DocumentFile& operator=(const DocumentFile&) = delete;
  ~DocumentFile() {
    // The overload with an error code doesn't throw, which matters in a destructor.
    std::error_code ignored;  // a leftover file in the temporary area harms no one
    std::filesystem::remove(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

ProgramResult run_in_format(const std::string& program, std::string_view format,
                            std::vector<std::string> arguments, const Environment& set) {
  Environment environment;
  for (const std::string& name : kSuiteVariables) environment.emplace_back(name, std::nullopt);
  // The caller's entries come last, so `set` can bring back a variable removed above or replace
  // this one.
  environment.emplace_back("TEST_BOOTSTRAP", "1");
  environment.insert(environment.end(), set.begin(), set.end());
  arguments.insert(arguments.begin(), {"-Zunstable-options", "--format", std::string(format)});
  return run_program({.path = program,
                      .arguments = std::move(arguments),
                      .name = std::nullopt,
                      .environment = std::move(environment)});
}

ConsumerReading read_back(std::string_view kind, std::string_view document) {
  const DocumentFile file(document);
  const std::string script = std::string(E2E_SOURCE_DIR) + "/check_reports.py";
  const ProgramResult result =
      run_program({.path = kPython,
                   .arguments = {script, std::string(kind), "--dump", file.path()},
                   .name = std::nullopt,
                   .environment = {}});
  ConsumerReading reading;
  // The exit code alone decides; text on the error stream does not make a document refused.
  reading.accepted = result.exit_code == 0;
  reading.complaint = result.err;
  reading.dump = result.out;
  return reading;
}

ConsumerReading validate_with_junit_schema(std::string_view document) {
  const DocumentFile file(document);
  const std::string schema = std::string(E2E_SOURCE_DIR) + "/junit.xsd";
  const ProgramResult result =
      run_program({.path = kXmllint,
                   .arguments = {"--noout", "--schema", schema, file.path()},
                   .name = std::nullopt,
                   .environment = {}});
  return {.accepted = result.exit_code == 0, .complaint = result.err, .dump = ""};
}

std::string mask_failure_reports(std::string_view text) {
  // The path may not contain a colon, line feed, quote or backslash, so a match can't run past the
  // end of a line or, inside a JSON string, past an escape or the closing quote.
  static const std::regex report(R"(\(\d+\) panicked at [^:\n"\\]+:\d+:\d+:)");
  return std::regex_replace(std::string(text), report, "(<id>) panicked at <location>:");
}

// `copied` marks how much of `text` is already in `masked`. With the prefix "t=" and the mask
// "<n>", "t=0.25," becomes "t=<n>,", "t=12." becomes "t=<n>." and "t=-1" stays. `prefix` must not
// be empty, since the search advances by its length.
std::string mask_numbers_after(std::string_view text, std::string_view prefix,
                               std::string_view mask) {
  const auto digits_from = [&](std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    return end;
  };
  std::string masked;
  std::size_t copied = 0;
  for (std::size_t at = text.find(prefix); at != std::string_view::npos;
       at = text.find(prefix, at)) {
    const std::size_t start = at + prefix.size();
    std::size_t end = digits_from(start);
    if (end > start && end < text.size() && text[end] == '.') {
      const std::size_t fraction_end = digits_from(end + 1);
      if (fraction_end > end + 1) end = fraction_end;
    }
    // Moves past the prefix before the `continue`, or the next search would find the same place
    // for ever.
    at = start;
    if (end == start) continue;
    masked.append(text.substr(copied, start - copied));
    masked.append(mask);
    copied = end;
    at = end;
  }
  masked.append(text.substr(copied));
  return masked;
}

void expect_same_report(std::string_view expected, std::string_view actual) {
  const std::string difference =
      runner::text_diff::unified_diff(expected, actual, "expected", "actual");
  EXPECT_TRUE(difference.empty()) << "the output differs:\n" << difference;
}

}  // namespace e2e
