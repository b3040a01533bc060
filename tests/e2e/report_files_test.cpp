// The report files that the runner's own variables ask for beside whatever
// the console shows: the JSON event stream in RUNNER_JSON_FILE, and the
// JUnit document that RUNNER_JUNIT_DETAIL makes tell what CI servers show.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_aids/scratch_directory.hpp"
#include "tests/e2e/machine_formats.hpp"
#include "tests/e2e/masking.hpp"
#include "tests/e2e/suites.hpp"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Passing, printing, failing, should-panic and ignored samples, one at a
// time so that two runs report them in the same order.
const Names kSelection = {"--test-threads",
                          "1",
                          "--exact",
                          "pass_prints",
                          "fail_message",
                          "ignored_with_message",
                          "print_special_fails",
                          "should_panic_text_mismatch",
                          "fail_status",
                          "ignored_plain"};

Names with_options(Names arguments, const Names& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// Times, thread ids and the positions of failure reports, in any format.
std::string masked(const std::string& text) {
  const std::string times = mask_numbers_after(mask_times(text), "\"exec_time\": ", "<time>");
  return mask_failure_reports(mask_numbers_after(times, " time=\"", "<time>"));
}

std::size_t entries_in(const fs::path& directory) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(directory), fs::directory_iterator()));
}

// The file holds what --format json shows for the same run, whatever the
// console shows, with or without reported times; the console shows what it
// shows without the file.
TEST(ReportFiles, TheJsonFileIsTheJsonStreamWhateverTheConsoleFormat) {
  const test_aids::ScratchDirectory directory;
  const std::string json = (directory.path() / "run.json").string();
  for (const Names& timing : {Names{}, Names{"--report-time"}}) {
    const Names arguments = with_options(kSelection, timing);
    const ProgramResult stream = run_in_format(SAMPLE_SUITE_PATH, "json", arguments);
    EXPECT_EQ(stream.exit_code, 101);
    for (const std::string format : {"pretty", "terse", "json", "junit"}) {
      SCOPED_TRACE(format + (timing.empty() ? "" : " with --report-time"));
      const ProgramResult without = run_in_format(SAMPLE_SUITE_PATH, format, arguments);
      const ProgramResult result =
          run_in_format(SAMPLE_SUITE_PATH, format, arguments, {{"RUNNER_JSON_FILE", json}});
      EXPECT_EQ(result.exit_code, 101);
      EXPECT_EQ(result.err, "");
      expect_same_report(masked(without.out), masked(result.out));
      const std::string document = read_file(json);
      expect_same_report(masked(stream.out), masked(document));
      if (format == "json") {
        EXPECT_EQ(document, result.out);
      }
      // The tests' times when the run reports them; the run's own always.
      EXPECT_EQ(document.find("\"event\": \"ok\", \"exec_time\": ") != std::string::npos,
                !timing.empty());
      const ConsumerReading reading = read_back("json", document);
      EXPECT_TRUE(reading.accepted) << reading.complaint;
      EXPECT_EQ(entries_in(directory.path()), 1u) << "the file alone, no temporary file beside it";
    }
  }
}

// The console, the JSON file and the JUnit file of one run: each what it is
// alone.
TEST(ReportFiles, TheConsoleTheJsonFileAndTheXmlFileAtOnce) {
  const test_aids::ScratchDirectory directory;
  const std::string json = (directory.path() / "run.json").string();
  const std::string xml = (directory.path() / "run.xml").string();
  const ProgramResult pretty = run_in_format(SAMPLE_SUITE_PATH, "pretty", kSelection);
  const ProgramResult stream = run_in_format(SAMPLE_SUITE_PATH, "json", kSelection);
  const ProgramResult junit = run_in_format(SAMPLE_SUITE_PATH, "junit", kSelection);
  const ProgramResult all = run_in_format(SAMPLE_SUITE_PATH, "pretty", kSelection,
                                          {{"RUNNER_JSON_FILE", json}, {"XML_OUTPUT_FILE", xml}});
  EXPECT_EQ(all.exit_code, 101);
  EXPECT_EQ(all.err, "");
  expect_same_report(masked(pretty.out), masked(all.out));
  expect_same_report(masked(stream.out), masked(read_file(json)));
  expect_same_report(masked(junit.out), masked(read_file(xml)));
  EXPECT_EQ(entries_in(directory.path()), 2u);
}

// The detailed JUnit document, on standard output and in the XML file:
// schema-valid, and junitparser reads each case's file and line, the
// failure's message and report, the skipped tests and the measured times.
TEST(ReportFiles, TheDetailedJunitDocumentGivesWhatCiServersShow) {
  const test_aids::ScratchDirectory directory;
  const std::string xml = (directory.path() / "run.xml").string();
  const std::string json = (directory.path() / "run.json").string();
  const Names arguments = with_options(kSelection, {"slow_pass"});
  const Environment detail = {{"RUNNER_JUNIT_DETAIL", "1"}};
  const ProgramResult junit = run_in_format(SAMPLE_SUITE_PATH, "junit", arguments, detail);
  const ProgramResult pretty = run_in_format(SAMPLE_SUITE_PATH, "pretty", arguments);
  const ProgramResult stream = run_in_format(SAMPLE_SUITE_PATH, "json", arguments);
  const ProgramResult beside = run_in_format(
      SAMPLE_SUITE_PATH, "pretty", arguments,
      {{"RUNNER_JUNIT_DETAIL", "1"}, {"XML_OUTPUT_FILE", xml}, {"RUNNER_JSON_FILE", json}});
  EXPECT_EQ(junit.exit_code, 101);
  EXPECT_EQ(junit.err, "");
  EXPECT_EQ(beside.exit_code, 101);
  // Neither the console nor the JSON file shows the times that the run
  // measured for the document.
  expect_same_report(masked(pretty.out), masked(beside.out));
  expect_same_report(masked(stream.out), masked(read_file(json)));
  const std::string document = read_file(xml);
  const auto masked_document = [](const std::string& text) {
    return mask_failure_reports(mask_numbers_after(text, " time=\"", "<time>"));
  };
  expect_same_report(masked_document(junit.out), masked_document(document));

  const ConsumerReading reading = read_back("junit", document);
  ASSERT_TRUE(reading.accepted) << reading.complaint;
  const std::string at = R"("file": "tests/samples/sample_suite.cpp", "line": )";
  const std::string dump = mask_failure_reports(reading.dump);
  // Every case under the program's name, at its row.
  std::size_t placed = 0;
  const std::string place = R"({"classname": "sample_suite", )" + at;
  for (std::size_t found = dump.find(place); found != std::string::npos;
       found = dump.find(place, found + 1)) {
    ++placed;
  }
  EXPECT_EQ(placed, 8u) << dump;
  const std::vector<std::string> pieces = {
      R"({"errors": 0, "failures": 4, "skipped": 2, "suite": "test", "tests": 8})",
      // The failure's first message line, and its whole report.
      R"("results": [{"message": "assertion `left == right` failed", "tag": "failure", )"
      R"("text": "thread 'fail_message' (<id>) panicked at <location>:\nassertion `left == )"
      R"(right` failed\n  left: 1\n right: 2\nnote: run with `BACKTRACE_MODE=1` environment )"
      R"(variable to display a backtrace\n", "type": "assert"}])",
      // A test that ended with a status has no report: a message still.
      R"("name": "fail_status", "results": [{"message": "test failed", "tag": "failure", )"
      R"("type": "assert"}])",
      // Ignored tests are skipped cases, with their reason when they have one.
      R"("name": "ignored_plain", "results": [{"message": null, "tag": "skipped", "type": null}])",
      R"("name": "ignored_with_message", "results": [{"message": "not ready yet", )"
      R"("tag": "skipped", "type": null}])",
      // A should-panic test: the outcome's first line; its whole text after
      // the test's own report.
      R"("name": "should_panic_text_mismatch", "results": [{"message": "panic did not contain )"
      R"(expected string", "tag": "failure", "text": "thread 'should_panic_text_mismatch' )"
      R"((<id>) panicked at <location>:\nbang\npanic did not contain expected string\n )",
  };
  for (const std::string& piece : pieces) {
    EXPECT_NE(dump.find(piece), std::string::npos) << piece << "\nnot in:\n" << dump;
  }
  // The sleeping test's time is measured: its case says more than 0.
  const std::size_t slow = dump.find(R"("name": "slow_pass")");
  ASSERT_NE(slow, std::string::npos);
  const std::size_t time = dump.find("\"time\": ", slow);
  ASSERT_NE(time, std::string::npos);
  EXPECT_GT(std::stod(dump.substr(time + 8)), 0.0) << dump.substr(slow);
}

struct ErrorCase {
  const char* what;
  Environment set;
  int status;
  std::string err;       // "<dir>" standing for the test's directory
  bool report_expected;  // the run took place, its report on the console
};

// The variables' errors: values refused before anything runs, files that
// cannot be written after the whole report, as XML_OUTPUT_FILE's are.
TEST(ReportFiles, ErrorsNameTheVariable) {
  const test_aids::ScratchDirectory directory;
  const std::string dir = directory.path().string();
  const ErrorCase cases[] = {
      {"a file in a missing directory",
       {{"RUNNER_JSON_FILE", dir + "/missing/run.json"}},
       101,
       "error: cannot write RUNNER_JSON_FILE `<dir>/missing/run.json`: No such file or directory "
       "(os error 2)\n",
       true},
      {"an empty path",
       {{"RUNNER_JSON_FILE", ""}},
       101,
       "error: cannot write RUNNER_JSON_FILE ``: No such file or directory (os error 2)\n",
       true},
      {"both files in a missing directory",
       {{"RUNNER_JSON_FILE", dir + "/missing/run.json"},
        {"XML_OUTPUT_FILE", dir + "/missing/run.xml"}},
       101,
       "error: cannot write RUNNER_JSON_FILE `<dir>/missing/run.json`: No such file or directory "
       "(os error 2)\nerror: cannot write XML_OUTPUT_FILE `<dir>/missing/run.xml`: No such file "
       "or directory (os error 2)\n",
       true},
      {"a path that is not text",
       {{"RUNNER_JSON_FILE", "\xff.json"}},
       101,
       "error: RUNNER_JSON_FILE is set to a value that is not valid Unicode text\n",
       false},
      {"a detail switch other than 1 or 0",
       {{"RUNNER_JUNIT_DETAIL", "yes"}},
       101,
       "error: RUNNER_JUNIT_DETAIL is `yes`, which is neither 1 nor 0\n",
       false},
      {"the detail switch off", {{"RUNNER_JUNIT_DETAIL", "0"}}, 0, "", true},
  };
  const Names arguments = {"--test-threads", "1", "--exact", "pass_plain"};
  const ProgramResult plain = run_suite(Suite::Samples, arguments);
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramResult result = run_suite(Suite::Samples, arguments, c.set);
    EXPECT_EQ(result.exit_code, c.status);
    std::string err = c.err;
    for (std::size_t at = err.find("<dir>"); at != std::string::npos; at = err.find("<dir>")) {
      err.replace(at, 5, dir);
    }
    EXPECT_EQ(result.err, err);
    expect_same_text(c.report_expected ? mask_times(plain.out) : "", mask_times(result.out));
    EXPECT_EQ(entries_in(directory.path()), 0u);
  }
}

// A run that ends with an I/O error of its console leaves no file: none is
// better than half a stream.
TEST(ReportFiles, ARunEndedByAnIoErrorWritesNoFile) {
  const test_aids::ScratchDirectory directory;
  const std::string json = (directory.path() / "run.json").string();
  const std::string xml = (directory.path() / "run.xml").string();
  const ProgramResult result =
      run_suite(Suite::Samples, {"--exact", "pass_plain"},
                {{"RUNNER_JSON_FILE", json}, {"XML_OUTPUT_FILE", xml}}, OutputWiring::OutClosed);
  EXPECT_EQ(result.exit_code, 101);
  EXPECT_TRUE(result.err.starts_with("error: io error when listing tests: ")) << result.err;
  EXPECT_EQ(entries_in(directory.path()), 0u);
}

}  // namespace
}  // namespace e2e
