// Assertions and checks that go on, seen from outside: the failure reports
// of the assertion suite in the pretty, JSON and JUnit formats, compared
// byte for byte with only thread ids, columns and the run time masked; the
// line of each report is that of its check in the suite's source.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/machine_formats.hpp"
#include "tests/e2e/masking.hpp"

namespace e2e {
namespace {

const std::string kSuite = ASSERTION_SUITE_PATH;
const std::string kSource = "tests/samples/assertion_suite.cpp";

std::string suite_source() {
  static const std::string source = [] {
    std::ifstream in(std::filesystem::path(E2E_SOURCE_DIR).parent_path() / "samples" /
                     "assertion_suite.cpp");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }();
  return source;
}

// The line of the suite's source that holds `text`, which must stand on one
// line only.
std::string line_of(std::string_view text) {
  std::istringstream in(suite_source());
  std::size_t number = 0;
  std::size_t found = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (line.find(text) == std::string::npos) continue;
    EXPECT_EQ(found, 0u) << text << " stands on two lines";
    found = number;
  }
  EXPECT_NE(found, 0u) << text << " stands nowhere";
  return std::to_string(found);
}

// The column of a source position depends on the compiler; its line does
// not.
std::string mask_columns(std::string_view text) {
  static const std::regex position(R"(( panicked at [^:\n"\\]+:\d+):\d+:)");
  return std::regex_replace(std::string(text), position, "$1:<column>:");
}

std::string masked(std::string_view text) { return mask_columns(mask_thread_ids(text)); }

const std::string kNote =
    "note: run with `BACKTRACE_MODE=1` environment variable to display a backtrace\n";

// A failing test of the suite: what it prints before its failure report,
// the text of the check it is reported at, and the report's message.
struct Failing {
  std::string name;
  std::string printed;
  std::string check;
  std::string message;
};

const Failing kBytes = {"assert_eq_bytes", "", "runner::assert_eq(printed, ",
                        "assertion `left == right` failed\n"
                        "  left: [111, 107, 10]\n"
                        " right: [111, 107]"};
const Failing kIntegers = {"assert_eq_integers", "", "runner::assert_eq(answer(), 41)",
                           "assertion `left == right` failed\n"
                           "  left: 42\n"
                           " right: 41"};
const Failing kText = {"assert_eq_text", "", "runner::assert_eq(greeting, ",
                       "assertion `left == right` failed: greeting\n"
                       "  left: \"say \\\"hi\\\"\\n\"\n"
                       " right: \"say hi\""};
const Failing kFromThread = {"expect_from_thread", "", "on the test's thread\");",
                             "assertion `left == right` failed: on the test's thread\n"
                             "  left: 42\n"
                             " right: 40\n"
                             "\n"
                             "assertion failed: on a thread the test started"};
const Failing kThenFail = {"expect_then_fail", "", "runner::expect_lt(answer(), 10);",
                           "assertion `left < right` failed\n"
                           "  left: 42\n"
                           " right: 10\n"
                           "\n"
                           "stopped after the check"};
const Failing kTwoFailures = {"expect_two_failures", "the test went on\n",
                              "runner::expect_eq(std::string(\"left\"), ",
                              "assertion `left == right` failed\n"
                              "  left: \"left\"\n"
                              " right: \"right\"\n"
                              "\n"
                              "assertion `left >= right` failed: big enough\n"
                              "  left: 42\n"
                              " right: 100"};

// The test's captured output: what it printed, then its failure report at
// its check's line (masked as above), with the note when it is the
// process's first.
std::string output_of(const Failing& test, bool first_report) {
  return test.printed + "\nthread '" + test.name + "' (<id>) panicked at " + kSource + ":" +
         line_of(test.check) + ":<column>:\n" + test.message + "\n" + (first_report ? kNote : "");
}

const std::vector<Failing> kAllFailing = {kBytes,      kIntegers, kText,
                                          kFromThread, kThenFail, kTwoFailures};

// The run's output in the pretty format, one thread, every test: each
// failing test's output in the failures block, in table order.
TEST(AssertionReports, PrettyShowsBothValuesAndEveryRecordedCheck) {
  std::string expected =
      "\nrunning 7 tests\n"
      "test assert_eq_bytes ... FAILED\n"
      "test assert_eq_integers ... FAILED\n"
      "test assert_eq_text ... FAILED\n"
      "test checks_hold ... ok\n"
      "test expect_from_thread ... FAILED\n"
      "test expect_then_fail ... FAILED\n"
      "test expect_two_failures ... FAILED\n"
      "\nfailures:\n\n";
  std::string names;
  for (const Failing& test : kAllFailing) {
    expected +=
        "---- " + test.name + " stdout ----\n" + output_of(test, &test == &kAllFailing[0]) + "\n";
    names += "    " + test.name + "\n";
  }
  expected += "\nfailures:\n" + names +
              "\ntest result: FAILED. 1 passed; 6 failed; 0 ignored; 0 measured; 0 filtered out; "
              "finished in <time>s\n\n";
  const ProgramResult result = run_in_format(kSuite, "pretty", {"--test-threads", "1"});
  EXPECT_EQ(result.exit_code, 101);
  EXPECT_EQ(result.err, "");
  expect_same_report(expected, masked(mask_times(result.out)));
}

// The captured output of a failing test as JSON text. Its messages hold no
// other character that JSON escapes than these three.
std::string as_json(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '\n') {
      escaped += "\\n";
    } else if (c == '"' || c == '\\') {
      escaped += '\\';
      escaped += c;
    } else {
      escaped += c;
    }
  }
  return escaped;
}

const std::vector<Failing> kInMachineFormats = {kBytes, kIntegers, kText, kFromThread,
                                                kTwoFailures};

std::vector<std::string> names_of(const std::vector<Failing>& tests) {
  std::vector<std::string> names = {"--test-threads", "1", "--exact"};
  for (const Failing& test : tests) names.push_back(test.name);
  return names;
}

TEST(AssertionReports, JsonCarriesTheReportsInTheTestsStdout) {
  std::string expected = R"({ "type": "suite", "event": "started", "test_count": 5 })"
                         "\n";
  for (const Failing& test : kInMachineFormats) {
    expected += R"({ "type": "test", "event": "started", "name": ")" + test.name + "\" }\n" +
                R"({ "type": "test", "name": ")" + test.name +
                R"(", "event": "failed", "stdout": ")" +
                as_json(output_of(test, &test == &kInMachineFormats[0])) + "\" }\n";
  }
  expected += R"({ "type": "suite", "event": "failed", "passed": 0, "failed": 5, "ignored": 0, )"
              R"("measured": 0, "filtered_out": 2, "exec_time": <exec_time> })"
              "\n";
  const ProgramResult result = run_in_format(kSuite, "json", names_of(kInMachineFormats));
  EXPECT_EQ(result.exit_code, 101);
  EXPECT_EQ(result.err, "");
  const ConsumerReading reading = read_back("json", result.out);
  EXPECT_TRUE(reading.accepted) << reading.complaint;
  expect_same_report(expected,
                     mask_numbers_after(masked(result.out), R"("exec_time": )", "<exec_time>"));
}

// Captured output as the JUnit document's CDATA sections: a section per
// line, line feeds as references between them. Its messages hold nothing
// else that the document escapes.
std::string as_cdata(std::string_view text) {
  std::string sections = "<![CDATA[";
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] != '\n') {
      sections += text[at++];
      continue;
    }
    sections += "]]>";
    for (; at < text.size() && text[at] == '\n'; ++at) sections += "&#xA;";
    sections += "<![CDATA[";
  }
  return sections + "]]>";
}

TEST(AssertionReports, JunitCarriesTheReportsInSystemOut) {
  std::string expected =
      R"(<?xml version="1.0" encoding="UTF-8"?><testsuites><testsuite name="test" )"
      R"(package="test" id="0" errors="0" failures="5" tests="5" skipped="0" >)";
  for (const Failing& test : kInMachineFormats) {
    expected += R"(<testcase classname="crate" name=")" + test.name +
                R"(" time="0"><failure type="assert"/><system-out>)" +
                as_cdata(output_of(test, &test == &kInMachineFormats[0])) +
                "</system-out></testcase>";
  }
  expected += "<system-out/><system-err/></testsuite></testsuites>\n";
  const ProgramResult result = run_in_format(kSuite, "junit", names_of(kInMachineFormats));
  EXPECT_EQ(result.exit_code, 101);
  EXPECT_EQ(result.err, "");
  const ConsumerReading reading = read_back("junit", result.out);
  EXPECT_TRUE(reading.accepted) << reading.complaint;
  expect_same_report(expected, masked(result.out));
}

// Checks that hold change nothing: the test passes with no output, also
// with --show-output.
TEST(AssertionReports, ChecksThatHoldLeaveNoTrace) {
  const ProgramResult result =
      run_in_format(kSuite, "json", {"--exact", "checks_hold", "--show-output"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find(R"({ "type": "test", "name": "checks_hold", "event": "ok" })"
                            "\n"),
            std::string::npos)
      << result.out;
}

}  // namespace
}  // namespace e2e
