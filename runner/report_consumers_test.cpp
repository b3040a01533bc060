// The JSON stream and the JUnit document as their readers see them: written
// in-process to files, then read by tests/e2e/check_reports.py (a strict JSON
// parser; junitparser and xmllint's schema validation).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "runner/machine_reports_testing.hpp"
#include "runner/platform/testing.hpp"
#include "runner/report_json.hpp"
#include "runner/report_junit.hpp"

namespace runner {
namespace {

namespace fs = std::filesystem;
using report_testing::ignored_info;
using report_testing::RecordingOutput;
using report_testing::same_bytes;
using report_testing::tally_of;
using report_testing::test_info;
using std::chrono::milliseconds;

// Debian's interpreter: the one that sees the python3-junitparser package,
// whatever python3 comes first on the search path.
constexpr const char* kPython = "/usr/bin/python3";

// Wraps the text as one word for a POSIX shell. Nothing can be escaped inside single quotes, so a
// quote closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Reads in binary, so that carriage returns and other bytes arrive unchanged. A file that cannot
// be opened gives an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What one run of the checker left: whether it exited with status 0, its standard output (compared
// by the tests that ask for a dump) and its complaints from standard error.
struct CheckResult {
  bool passed = false;
  std::string out;
  std::string err;
};

// The tests run the build machine's python3 on what the reports wrote.
class ReportConsumers : public ::testing::Test {
 protected:
  void SetUp() override {
    // A null answer means the programs can run. Skipping in SetUp keeps the test body from running
    // at all.
    if (const char* why = platform::testing::why_build_machine_programs_cannot_run()) {
      GTEST_SKIP() << why;
    }
  }
};

// Runs the checker of `kind` ("json" or "junit") on the document.
CheckResult check(const std::string& kind, const std::string& document, bool dump = false) {
  // The random number keeps test processes that run at the same time out of each other's files.
  const fs::path dir = fs::path(::testing::TempDir()) /
                       ("report_consumers_" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  const fs::path report = dir / (kind == "json" ? "report.jsonl" : "report.xml");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the checker opens it.
  std::ofstream(report, std::ios::binary) << document;
  const std::string script = std::string(GOLDEN_VESK_SOURCE_DIR) + "/tests/e2e/check_reports.py";
  // Paths are quoted, since the temporary or source directory may hold spaces; kind is one of two
  // plain words and goes in as it is. Both output streams go to files because std::system returns
  // only a status.
  const std::string command = std::string(kPython) + " " + quoted(script) + " " + kind +
                              (dump ? " --dump " : " ") + quoted(report.string()) + " >" +
                              quoted((dir / "out").string()) + " 2>" +
                              quoted((dir / "err").string());
  CheckResult result;
  // The command must finish before its output files are read, and both must be read before the
  // directory is removed below.
  result.passed = std::system(command.c_str()) == 0;
  result.out = read_file(dir / "out");
  result.err = read_file(dir / "err");
  fs::remove_all(dir);
  return result;
}

// Every byte value, then sequences that trip up readers of either format.
std::string nasty_bytes() {
  std::string bytes;
  // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
  // loop. The bytes include NUL and, from 128 up, a run that is not valid UTF-8, so a report
  // cannot simply copy them through.
  for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
  bytes +=
      "\n]]>]]]><?xml?><![CDATA[\n\n\r\n\xEF\xBF\xBE\xEF\xBF\xBF\xED\xA0\x80\xF4\x90\x80\x80"
      "\xC3\x28\\\"/\\u0000&amp;&#x1;\x1b[1m\xE2\x80\xA8\xE2\x80\xA9\xC2\x85\n";
  return bytes;
}

// The arguments of one on_result call, kept as data so that the JSON and the JUnit tests replay
// the same results. The output is a plain string here and becomes a CapturedOutput at each call.
struct Result {
  TestCaseInfo info;
  CaseOutcome outcome;
  std::optional<std::chrono::nanoseconds> exec_time;
  std::string output;
};

// Every outcome, with nasty bytes in names, messages and outputs.
std::vector<Result> rich_results() {
  const std::string nasty = nasty_bytes();
  BenchFigures bench;
  // Figures of very different size, from 0.000123 to 1e21, to try the number formatting at both
  // ends.
  bench.median = 1234.5;
  bench.deviation = 0.000123;
  bench.mb_per_second = 250;
  bench.sum = 1e21;
  BenchFigures odd_bench;
  // JSON has no literal for NaN or infinity, so the report has to write these figures in some form
  // that a strict parser accepts.
  odd_bench.median = std::numeric_limits<double>::quiet_NaN();
  odd_bench.deviation = -std::numeric_limits<double>::infinity();
  odd_bench.sum = std::numeric_limits<double>::quiet_NaN();
  // Ignored tests carry a reason as well as a name, and both get the nasty bytes.
  TestCaseInfo ignored = ignored_info("ignored " + nasty, nasty);
  // Counts by outcome: 2 passed, 4 failed (the exceeded time limit is one of them), 2 ignored and
  // 2 benchmarks, 10 in all. rich_tally states the same numbers, so a row added here needs a
  // change there. One failure has neither time nor output, to cover the absent values.
  return {
      {test_info("golden_setup"), CaseOutcome::ok(), milliseconds(2000), "printed\n"},
      {test_info("unit::" + nasty, TestKind::Unit), CaseOutcome::ok(), milliseconds(1), nasty},
      {test_info("src/lib.rs - " + nasty, TestKind::Documentation), CaseOutcome::failed(),
       std::chrono::microseconds(1500), nasty},
      {test_info(nasty, TestKind::Documentation), CaseOutcome::failed(), std::nullopt, ""},
      {test_info(nasty, TestKind::Unknown), CaseOutcome::failed_with(nasty), std::nullopt, nasty},
      {test_info("too_slow"), CaseOutcome::time_limit_exceeded(), milliseconds(61000), nasty},
      {ignored, CaseOutcome::ignored(), std::nullopt, ""},
      {ignored_info("ignored_plain", std::nullopt), CaseOutcome::ignored(), std::nullopt, ""},
      {test_info("bench_" + nasty), CaseOutcome::benchmarked(bench), std::nullopt, ""},
      {test_info("bench_odd"), CaseOutcome::benchmarked(odd_bench), std::nullopt, ""},
  };
}

RunTally rich_tally() {
  // Must agree with rich_results: 2 passed + 4 failed + 2 ignored + 2 measured = 10. The checker
  // compares the failure count a JUnit document states with the failures it holds, so a mismatch
  // would make a sound document fail.
  RunTally tally = tally_of(10, 2, 4, 2);
  tally.measured = 2;
  tally.filtered_out = 3;
  tally.exec_time = milliseconds(62003);
  return tally;
}

// Plays a whole listing and then a whole run through one report, so that a single stream holds
// every kind of event. Each test also gets an on_timeout, and each result the final tally, which a
// real run would not have yet.
std::string rich_json_stream(bool show_output) {
  RecordingOutput out;
  auto report = make_json_report(out, JsonConfig{show_output});
  const std::vector<Result> results = rich_results();
  DiscoveryTally discovery;
  // An error_code converts to true when it holds an error, so EXPECT_FALSE here means that the
  // write succeeded.
  EXPECT_FALSE(report->on_discovery_start());
  for (const Result& r : results) EXPECT_FALSE(report->on_test_discovered(r.info, "test"));
  EXPECT_FALSE(report->on_discovery_finish(discovery));
  // The seed is the largest 64-bit value, 2^64 - 1, which neither a signed integer nor a double
  // can hold exactly.
  EXPECT_FALSE(report->on_run_start(results.size(), 18446744073709551615u));
  for (const Result& r : results) {
    EXPECT_FALSE(report->on_test_start(r.info, RunKind::Test));
    EXPECT_FALSE(report->on_timeout(r.info));
    EXPECT_FALSE(report->on_result(r.info, RunKind::Test, r.outcome, r.exec_time,
                                   CapturedOutput(r.output), rich_tally()));
  }
  // Only the error is checked: the tally counts four failed tests, so the verdict itself is not a
  // success.
  EXPECT_FALSE(report->on_run_finish(rich_tally()).error);
  return out.all();
}

// Feeds the same results as the JSON stream, but only the events of a run, without the listing,
// the test starts or the timeouts. One tally serves the start, every result and the finish.
std::string rich_junit_document(bool show_output) {
  RecordingOutput out;
  auto report = make_junit_report(out, JunitConfig{show_output});
  const RunTally tally = rich_tally();
  EXPECT_FALSE(report->on_run_start(tally.total, std::nullopt));
  for (const Result& r : rich_results()) {
    EXPECT_FALSE(report->on_result(r.info, RunKind::Test, r.outcome, r.exec_time,
                                   CapturedOutput(r.output), tally));
  }
  EXPECT_FALSE(report->on_run_finish(tally).error);
  return out.all();
}

TEST_F(ReportConsumers, ReadEveryJsonLine) {
  // Both settings are tried, as the option can change which outputs, and so which nasty bytes,
  // reach the document.
  for (const bool show_output : {false, true}) {
    const CheckResult result = check("json", rich_json_stream(show_output));
    EXPECT_TRUE(result.passed) << "show_output " << show_output << ": " << result.err;
  }
}

TEST_F(ReportConsumers, ReadEveryJunitDocument) {
  for (const bool show_output : {false, true}) {
    const CheckResult result = check("junit", rich_junit_document(show_output));
    EXPECT_TRUE(result.passed) << "show_output " << show_output << ": " << result.err;
  }
}

// Goes past well-formedness: the checker dumps what it parsed, and the dump must match the text
// that went in. A lone on_result is enough, since each line of the stream is read by itself.
TEST_F(ReportConsumers, JsonReadsBackTheText) {
  RecordingOutput out;
  auto report = make_json_report(out);
  const TestCaseInfo info = test_info("a\tb\"c\x01");
  EXPECT_FALSE(report->on_result(info, RunKind::Test, CaseOutcome::failed_with("no \\ /\x7f"),
                                 milliseconds(1500), CapturedOutput("caf\xC3\xA9 \xFF\x1b[0m\r\n"),
                                 RunTally{}));
  const CheckResult result = check("json", out.all(), true);
  EXPECT_TRUE(result.passed) << result.err;
  // The dump sorts its keys and escapes whatever is not plain ASCII. 1500 ms reads back as 1.5
  // seconds, control characters survive as escapes, and the byte FF, invalid in UTF-8, comes back
  // as U+FFFD.
  EXPECT_TRUE(same_bytes(
      result.out,
      R"({"event": "failed", "exec_time": 1.5, "message": "no \\ /\u007f", "name": "a\tb\"c\u0001", )"
      R"("stdout": "caf\u00e9 \ufffd\u001b[0m\r\n", "type": "test"})"
      "\n"));
}

TEST_F(ReportConsumers, JunitReadsBackTheText) {
  RecordingOutput out;
  auto report = make_junit_report(out);
  // Three tests, one each passed, failed and ignored, to match the three results reported below.
  const RunTally tally = tally_of(3, 1, 1, 1);
  EXPECT_FALSE(report->on_run_start(3, std::nullopt));
  // The name is split at "::", so the dump shows classname "mod" and the rest as the name. The
  // message is read back from an attribute and the output from text, which treat a carriage return
  // differently: the output's "\r\n" returns as two line feeds.
  EXPECT_FALSE(report->on_result(
      test_info("mod::r<&\"\x1b\t\r", TestKind::Unit), RunKind::Test,
      CaseOutcome::failed_with("line 1\nsaid \"no\"\r\x01"), milliseconds(1500),
      CapturedOutput("a]]>b<?c\n\nd\x1b[0m\r\ne\xEF\xBF\xBF<![CDATA[\n\xFF"), tally));
  // A passing test without a measured time: by default its output is left out, so system_out reads
  // back as null, and its time as 0.0.
  EXPECT_FALSE(report->on_result(test_info("ok"), RunKind::Test, CaseOutcome::ok(), std::nullopt,
                                 CapturedOutput("not shown"), tally));
  // The ignored test shows up in the expected dump only as "skipped": 1 in the suite's line, with
  // no line of its own.
  EXPECT_FALSE(report->on_result(ignored_info("skipped", "why"), RunKind::Test,
                                 CaseOutcome::ignored(), std::nullopt, CapturedOutput(), tally));
  EXPECT_FALSE(report->on_run_finish(tally).error);

  const CheckResult result = check("junit", out.all(), true);
  EXPECT_TRUE(result.passed) << result.err;
  // A reader turns a carriage return into a line feed in text and, like a
  // tab, into a space in an attribute; every other character comes back as
  // written, the characters XML cannot hold as U+FFFD.
  EXPECT_TRUE(same_bytes(
      result.out,
      R"({"errors": 0, "failures": 1, "skipped": 1, "suite": "test", "tests": 3})"
      "\n"
      R"({"classname": "mod", "name": "r<&\"\ufffd  ", )"
      R"("results": [{"message": "line 1\nsaid \"no\" \ufffd", "tag": "failure", "type": "assert"}], )"
      R"("system_out": "a]]>b<?c\n\nd\ufffd[0m\n\ne\ufffd<![CDATA[\n\ufffd", "time": 1.5})"
      "\n"
      R"({"classname": "integration", "name": "ok", "results": [], "system_out": null, "time": 0.0})"
      "\n"));
}

// A document that the checker must refuse, and a piece of the complaint that shows it was refused
// for the intended reason.
struct BrokenCase {
  const char* label;
  const char* kind;
  std::string document;
  const char* reason;  // what the checker's complaint contains
};

// Guards the tests above, which would prove nothing if the checker accepted everything. Each
// document has one fault, so each kind of check is seen to work: the JSON parser, the final line
// feed, junitparser, the schema and the failure count.
TEST_F(ReportConsumers, CheckerRejectsBrokenReports) {
  const std::string declaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
  const BrokenCase cases[] = {
      {"JSON with a raw control byte", "json", "{ \"type\": \"test\", \"name\": \"a\x01\" }\n",
       "line 1"},
      {"JSON with invalid UTF-8", "json", "{ \"type\": \"suite\" }\n{ \"type\": \"\xFF\" }\n",
       "line 2"},
      {"JSON with NaN", "json", "{ \"type\": \"bench\", \"median\": NaN }\n", "line 1"},
      {"JSON without final line feed", "json", "{ \"type\": \"suite\" }", "line feed"},
      {"XML with a raw escape byte", "junit",
       declaration + "<testsuites><testsuite name=\"t\" tests=\"1\" failures=\"0\" errors=\"0\">"
                     "<testcase name=\"a\"><system-out><![CDATA[\x1b]]></system-out></testcase>"
                     "</testsuite></testsuites>\n",
       "junitparser"},
      {"XML that the schema refuses", "junit",
       declaration + "<testsuites><testsuite tests=\"1\" failures=\"0\" errors=\"0\">"
                     "<testcase name=\"a\"/></testsuite></testsuites>\n",
       "xmllint"},
      {"XML whose failure count is wrong", "junit",
       declaration + "<testsuites><testsuite name=\"t\" tests=\"1\" failures=\"0\" errors=\"0\">"
                     "<testcase name=\"a\"><failure type=\"assert\"/></testcase>"
                     "</testsuite></testsuites>\n",
       "failures=0"},
  };
  for (const auto& c : cases) {
    const CheckResult result = check(c.kind, c.document);
    EXPECT_FALSE(result.passed) << c.label;
    // A failed exit alone is not enough: a missing interpreter or script would give one too. The
    // complaint must name the expected cause.
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << c.label << ": " << result.err;
  }
}

}  // namespace
}  // namespace runner
