/*
 * Checks how the report variables are read, how a program's name is cut from its path, and how the
 * JSON document reaches its file. Reading is driven by a table of variable sets fed through a
 * substitute reader, so the tests need not change the process's own environment. The file test
 * works in a scratch directory and judges by the names and contents found there afterwards.
 */
#include "runner/report_files.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <regex>
#include <string>
#include <variant>

#include "runner/environment_testing.hpp"
#include "runner/files_testing.hpp"
#include "test_aids/scratch_directory.hpp"

namespace runner {
namespace {

using test_aids::ScratchDirectory;
using testing::contents;
using testing::label_of;
using testing::Variables;
using testing::write;

std::variant<ReportFiles, ReportFilesError> read_from(const Variables& variables) {
  return read_report_files(
      [&](const char* name) { return testing::read_variable(variables, name); });
}

// With an empty `error` the reading must succeed and the two fields before it are compared;
// otherwise only the error's text is, and those fields go unread.
struct ReadCase {
  Variables variables;
  std::optional<std::string> json_file;
  bool junit_detail;
  std::string error;  // when refused
};

TEST(ReadReportFiles, TheJsonFileAndTheDetailSwitch) {
  // The bytes \xff and \xfe occur in no UTF-8 text. The switch is compared exactly, so ` 1` with
  // its leading space is refused, not trimmed. In the last row the good path is dropped: the
  // variant holds the settings or the error, not both.
  const ReadCase cases[] = {
      {{}, std::nullopt, false, ""},
      {{{"RUNNER_JSON_FILE", "out/run.json"}}, "out/run.json", false, ""},
      // Taken as it stands: writing it fails at the run's end, as
      // XML_OUTPUT_FILE's does.
      {{{"RUNNER_JSON_FILE", ""}}, "", false, ""},
      {{{"RUNNER_JUNIT_DETAIL", "1"}}, std::nullopt, true, ""},
      {{{"RUNNER_JUNIT_DETAIL", "0"}}, std::nullopt, false, ""},
      {{{"RUNNER_JUNIT_DETAIL", ""}}, std::nullopt, false, ""},
      {{{"RUNNER_JUNIT_DETAIL", "yes"}},
       std::nullopt,
       false,
       "RUNNER_JUNIT_DETAIL is `yes`, which is neither 1 nor 0"},
      {{{"RUNNER_JUNIT_DETAIL", " 1"}},
       std::nullopt,
       false,
       "RUNNER_JUNIT_DETAIL is ` 1`, which is neither 1 nor 0"},
      {{{"RUNNER_JSON_FILE", "\xff.json"}},
       std::nullopt,
       false,
       "RUNNER_JSON_FILE is set to a value that is not valid Unicode text"},
      {{{"RUNNER_JSON_FILE", "run.json"}, {"RUNNER_JUNIT_DETAIL", "\xfe"}},
       std::nullopt,
       false,
       "RUNNER_JUNIT_DETAIL is set to a value that is not valid Unicode text"},
  };
  for (const ReadCase& c : cases) {
    const std::string label = label_of(c.variables);
    const auto read = read_from(c.variables);
    if (!c.error.empty()) {
      ASSERT_TRUE(std::holds_alternative<ReportFilesError>(read)) << label;
      EXPECT_EQ(std::get<ReportFilesError>(read).text, c.error) << label;
      // The variant holds no ReportFiles here, so the std::get calls below would throw.
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<ReportFiles>(read)) << label;
    EXPECT_EQ(std::get<ReportFiles>(read).json_file, c.json_file) << label;
    EXPECT_EQ(std::get<ReportFiles>(read).junit_detail, c.junit_detail) << label;
  }
}

TEST(ReportFiles, TheProgramsNameIsTheLastPartOfItsPathWithoutExe) {
  // "C:\build\golden_vesk.EXE" is cut after its last backslash, then loses four characters. An
  // ".exe" inside a directory's name, or one that only begins a longer extension, stays.
  const std::pair<std::string, std::string> cases[] = {
      {"build/golden_vesk", "golden_vesk"},
      {"golden_vesk", "golden_vesk"},
      {"C:\\build\\golden_vesk.EXE", "golden_vesk"},
      {"Z:/build/sample_suite.exe", "sample_suite"},
      {"./suite.exe.d/suite.executable", "suite.executable"},
      {".exe", ".exe"},
      {"dir/", ""},
      {"", ""},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(program_name(path), name) << path;

  RunSettings settings;
  apply_report_files(ReportFiles{std::nullopt, true}, "out/my_tests", settings);
  EXPECT_TRUE(settings.junit_detail);
  EXPECT_EQ(settings.program_name, "my_tests");
}

TEST(ReportFiles, TheJsonFileIsReplacedWholeAndAFailureNamesTheVariable) {
  const ScratchDirectory scratch;
  EXPECT_FALSE(write_json_file(ReportFiles{}, "unused"));
  EXPECT_TRUE(scratch.names().empty());

  // The old content is longer, so a write that did not truncate would leave its tail behind the
  // new "{}".
  write(scratch / "run.json", "an older stream, longer than the new one\n");
  EXPECT_FALSE(write_json_file(ReportFiles{scratch / "run.json", false}, "{}\n"));
  EXPECT_EQ(contents(scratch / "run.json"), "{}\n");

  const std::string missing = scratch / "missing/run.json";
  const std::optional<ReportFilesError> error =
      write_json_file(ReportFiles{missing, false}, "{}\n");
  ASSERT_TRUE(error);
  const std::string head = "cannot write RUNNER_JSON_FILE `" + missing + "`: ";
  ASSERT_TRUE(error->text.starts_with(head)) << error->text;
  // The system's wording and number differ between platforms, so only their form is checked.
  EXPECT_TRUE(
      std::regex_match(error->text.substr(head.size()), std::regex(R"(.+ \(os error \d+\))")))
      << error->text;
  // The failed write created neither the missing directory nor a leftover file.
  EXPECT_EQ(scratch.names(), std::vector<std::string>{"run.json"});
}

}  // namespace
}  // namespace runner
