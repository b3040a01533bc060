/*
 * Feeds hand-made results into a JUnit report that writes to a recording output, and compares the
 * document byte by byte with one put together from literals. Most tests go through document_of(),
 * which plays start, results and finish in that order; the expected text is the declaration,
 * suite_start(), the testcases and kClosing. Tests that look between events, or at write errors,
 * call the report themselves. The suite's totals come from the tally a test passes and are not
 * counted from its results, so the two have to be kept in agreement by hand.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "runner/machine_reports_testing.hpp"
#include "runner/report_escaping.hpp"
#include "runner/report_junit.hpp"

namespace runner {
namespace {

using report_testing::concat;
using report_testing::ignored_info;
using report_testing::RecordingOutput;
using report_testing::same_bytes;
using report_testing::tally_of;
using report_testing::test_info;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// No line break follows the declaration: the suite element continues on the same line.
const std::string kDeclaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
// The two empty elements belong to the suite and are written for every finished run. The line
// break at the end is the document's only one.
const std::string kClosing = "<system-out/><system-err/></testsuite></testsuites>\n";
// U+FFFD in UTF-8, which takes the place of invalid bytes in names and of control characters such
// as ESC in outputs.
const std::string R = "\xEF\xBF\xBD";

// The arguments stand in the order of the attributes, not in that of tally_of(), which takes the
// total first. The space before the closing bracket is part of the expected bytes.
std::string suite_start(int failures, int tests, int skipped) {
  return "<testsuites><testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"0\" failures=\"" +
         std::to_string(failures) + "\" tests=\"" + std::to_string(tests) + "\" skipped=\"" +
         std::to_string(skipped) + "\" >";
}

// One on_result() call. A result without exec_time is written with time="0".
struct Result {
  TestCaseInfo info;
  CaseOutcome outcome;
  std::optional<nanoseconds> exec_time;
  std::string output;
};

// Runs the results through a fresh report, as the run flow would, and gives
// back what it wrote.
std::string document_of(const std::vector<Result>& results, const RunTally& tally,
                        const JunitConfig& config = {}, RecordingOutput* out_seen = nullptr) {
  // Declared before the report, which keeps a reference to it, so that it is destroyed after the
  // report.
  RecordingOutput out;
  auto report = make_junit_report(out, config);
  EXPECT_FALSE(report->on_run_start(tally.total, std::nullopt));
  for (const Result& r : results) {
    EXPECT_FALSE(report->on_test_start(r.info, RunKind::Test));
    // Each result gets the final tally rather than a running one. That makes no difference here,
    // because the JUnit report reads the tally only when the run finishes.
    EXPECT_FALSE(report->on_result(r.info, RunKind::Test, r.outcome, r.exec_time,
                                   CapturedOutput(r.output), tally));
  }
  const RunVerdict verdict = report->on_run_finish(tally);
  EXPECT_FALSE(verdict.error);
  // Without a write error, the verdict depends on the tally's failures alone; ignored tests do not
  // spoil it.
  EXPECT_EQ(verdict.success, tally.failed == 0);
  // A copy of the recording lets a caller look at the single writes as well as at the joined text.
  if (out_seen) *out_seen = out;
  return out.all();
}

TEST(JunitReport, AllPassing) {
  const char* names[] = {"golden_setup", "golden_list_empty", "golden_stop_all"};
  std::vector<Result> results;
  std::string cases;
  for (const char* name : names) {
    results.push_back({test_info(name), CaseOutcome::ok(), std::nullopt, ""});
    cases += std::string("<testcase classname=\"integration\" name=\"") + name + "\" time=\"0\"/>";
  }
  RecordingOutput out;
  const std::string document = document_of(results, tally_of(3, 3, 0, 0), {}, &out);

  EXPECT_TRUE(same_bytes(document, kDeclaration + suite_start(0, 3, 0) + cases + kClosing));
  // The declaration is written alone when the run starts.
  ASSERT_FALSE(out.writes.empty());
  EXPECT_EQ(out.writes[0], kDeclaration);
}

TEST(JunitReport, WritesNothingBeforeTheRunFinishes) {
  // This test needs the state before the finish, which document_of() cannot show, so it sends the
  // events itself.
  RecordingOutput out;
  auto report = make_junit_report(out);
  const TestCaseInfo t = test_info("t");
  EXPECT_FALSE(report->on_discovery_start());
  EXPECT_FALSE(report->on_test_discovered(t, "test"));
  EXPECT_FALSE(report->on_discovery_finish({}));
  EXPECT_TRUE(out.writes.empty());
  EXPECT_FALSE(report->on_run_start(1, 7));
  EXPECT_FALSE(report->on_test_start(t, RunKind::Test));
  EXPECT_FALSE(report->on_timeout(t));
  // Even a failed result with output only joins the list the report keeps. It cannot be written
  // yet, because the suite element before it carries totals that are known at the end.
  EXPECT_FALSE(report->on_result(t, RunKind::Test, CaseOutcome::failed(), milliseconds(1),
                                 CapturedOutput("out\n"), tally_of(1, 0, 0, 0)));
  EXPECT_EQ(out.all(), kDeclaration);
}

TEST(JunitReport, ShowOutputAddsSystemOutToPassedTestsThatPrinted) {
  std::vector<Result> results = {
      {test_info("quiet"), CaseOutcome::ok(), std::nullopt, ""},
      {test_info("chatty"), CaseOutcome::ok(), milliseconds(250), "hello\nworld\n"},
  };
  const RunTally tally = tally_of(2, 2, 0, 0);
  // Line breaks are written as character references between CDATA sections. "hello\nworld\n"
  // becomes a section for each word, each followed by a reference, and the final break leaves an
  // empty section at the end. The quiet test has nothing to show, so its element closes itself
  // even with the option on.
  EXPECT_TRUE(same_bytes(
      document_of(results, tally, JunitConfig{true}),
      kDeclaration + suite_start(0, 2, 0) +
          "<testcase classname=\"integration\" name=\"quiet\" time=\"0\"/>"
          "<testcase classname=\"integration\" name=\"chatty\" time=\"0.25\"><system-out>"
          "<![CDATA[hello]]>&#xA;<![CDATA[world]]>&#xA;<![CDATA[]]></system-out></testcase>" +
          kClosing));

  // With the option off, the same chatty test loses its output and closes itself as the quiet one
  // does.
  EXPECT_TRUE(same_bytes(document_of(results, tally, JunitConfig{false}),
                         kDeclaration + suite_start(0, 2, 0) +
                             "<testcase classname=\"integration\" name=\"quiet\" time=\"0\"/>"
                             "<testcase classname=\"integration\" name=\"chatty\" time=\"0.25\"/>" +
                             kClosing));
}

// Covers the plain document, where a failure element has no text and an ignored test no testcase.
// The suite therefore says six tests while only five elements follow.
TEST(JunitReport, EveryOutcome) {
  BenchFigures bench;
  bench.median = 1234.5;
  // Only the sum reaches the document, as the benchmark's time; the median, the throughput and the
  // 900 ms of execution time passed with the result do not.
  bench.sum = 123450.25;
  bench.mb_per_second = 10;
  std::vector<Result> results = {
      {test_info("fails"), CaseOutcome::failed(), milliseconds(1500),
       "thread 'fails' panicked\n]]> <?x\n\nend"},
      {test_info("fails_quietly"), CaseOutcome::failed(), std::nullopt, ""},
      {test_info("says_why"), CaseOutcome::failed_with("exit \"1\"\nnot 0 & <so>"), std::nullopt,
       "\x1b[31mred\x1b[0m"},
      {test_info("too_slow"), CaseOutcome::time_limit_exceeded(), nanoseconds(61'000'000'001),
       "never written"},
      {ignored_info("skipped", "needs network"), CaseOutcome::ignored(), std::nullopt, ""},
      {test_info("bench_deliver"), CaseOutcome::benchmarked(bench), milliseconds(900), "unused"},
  };
  RunTally tally = tally_of(6, 0, 4, 1);
  // Completes the total: four failed, one ignored and one measured make six. The report has no
  // attribute for measured tests.
  tally.measured = 1;
  // In the first output "]]>" is cut after its two brackets, so that it cannot end the section
  // early, and "<?" is cut between its characters. The empty line gives two references in a row
  // with no empty section between them. In the message attribute the quotes, the line break, "&"
  // and "<" are escaped while ">" stays. The test that ran too long has its time to the
  // nanosecond, 61.000000001, but not its output.
  const std::string cases =
      R"(<testcase classname="integration" name="fails" time="1.5"><failure type="assert"/>)"
      R"(<system-out><![CDATA[thread 'fails' panicked]]>&#xA;<![CDATA[]]]]><![CDATA[> )"
      R"(<]]><![CDATA[?x]]>&#xA;&#xA;<![CDATA[end]]></system-out></testcase>)"
      R"(<testcase classname="integration" name="fails_quietly" time="0">)"
      R"(<failure type="assert"/></testcase>)"
      R"(<testcase classname="integration" name="says_why" time="0">)"
      R"(<failure message="exit &quot;1&quot;&#xA;not 0 &amp; &lt;so>" type="assert"/>)"
      R"(<system-out><![CDATA[)" +
      R + "[31mred" + R +
      R"([0m]]></system-out></testcase>)"
      R"(<testcase classname="integration" name="too_slow" time="61.000000001">)"
      R"(<failure type="timeout"/></testcase>)"
      R"(<testcase classname="benchmark::integration" name="bench_deliver" time="123450.25" />)";
  EXPECT_TRUE(same_bytes(document_of(results, tally),
                         kDeclaration + suite_start(4, 6, 1) + cases + kClosing));
}

TEST(JunitReport, ResultsInCompletionOrder) {
  // The names are in neither alphabetical nor numerical order, so a report that sorted its results
  // would fail here.
  std::vector<Result> results = {
      {test_info("second"), CaseOutcome::ok(), std::nullopt, ""},
      {test_info("first"), CaseOutcome::ok(), std::nullopt, ""},
  };
  EXPECT_TRUE(same_bytes(document_of(results, tally_of(2, 2, 0, 0)),
                         kDeclaration + suite_start(0, 2, 0) +
                             "<testcase classname=\"integration\" name=\"second\" time=\"0\"/>"
                             "<testcase classname=\"integration\" name=\"first\" time=\"0\"/>" +
                             kClosing));
}

TEST(JunitReport, EmptyRun) {
  RunTally tally = tally_of(0, 0, 0, 0);
  // Filtered tests are not part of the document: the suite still says zero tests.
  tally.filtered_out = 9;
  EXPECT_TRUE(same_bytes(document_of({}, tally), kDeclaration + suite_start(0, 0, 0) + kClosing));
}

TEST(JunitReport, OnlyIgnoredTests) {
  // The ignored test counts in both "tests" and "skipped", although the plain document has no
  // element for it.
  EXPECT_TRUE(same_bytes(
      document_of({{ignored_info("a", std::nullopt), CaseOutcome::ignored(), std::nullopt, ""}},
                  tally_of(1, 0, 0, 1)),
      kDeclaration + suite_start(0, 1, 1) + kClosing));
}

// The expected names are compared as they appear in the document. In the plain table they are
// therefore written already escaped.
struct NameCase {
  const char* label;
  std::string name;
  TestKind kind;
  std::string class_name;
  std::string test_name;
};

TEST(JunitReport, ClassAndTestNameByKind) {
  // A unit name is split at the last "::" found by searching from the left, two characters at a
  // time. In "a:::b" the match at 1 makes the search go on at 3, where only ":b" is left, so the
  // test is ":b". In "a::::b" a second match at 3 leaves "a::" as the class. A documentation name
  // is split only if it has exactly one " - "; otherwise the whole name is kept untrimmed, as the
  // leading space of " a - b - c" shows.
  const NameCase cases[] = {
      {"unit path", "parser::tokens::splits_words", TestKind::Unit, "parser::tokens",
       "splits_words"},
      {"unit at the root", "splits_words", TestKind::Unit, "crate", "splits_words"},
      {"unit with an empty last segment", "parser::", TestKind::Unit, "parser", ""},
      {"unit with three colons", "a:::b", TestKind::Unit, "a", ":b"},
      {"unit with four colons", "a::::b", TestKind::Unit, "a::", "b"},
      {"integration", "golden_setup", TestKind::Integration, "integration", "golden_setup"},
      {"integration with a path", "a::b", TestKind::Integration, "integration", "a::b"},
      {"documentation", "src/lib.rs - parse (line 12)", TestKind::Documentation, "src/lib.rs",
       "parse (line 12)"},
      {"documentation trimmed of Unicode white space",
       "\xC2\xA0 src/lib.rs\xE3\x80\x80 - \xE2\x80\x83\tparse\xC2\x85", TestKind::Documentation,
       "src/lib.rs", "parse"},
      {"documentation keeps other characters", "\xE2\x80\x8Bx - y\xC3\xA9", TestKind::Documentation,
       "\xE2\x80\x8Bx", "y\xC3\xA9"},
      {"documentation of white space only", " \t - \xE2\x80\xA8", TestKind::Documentation, "", ""},
      {"documentation without separator", "src/lib.rs-parse", TestKind::Documentation,
       "documentation", "src/lib.rs-parse"},
      {"documentation with two separators", " a - b - c", TestKind::Documentation, "documentation",
       " a - b - c"},
      {"documentation with invalid UTF-8", "a\xFF - b", TestKind::Documentation, "a" + R, "b"},
      {"unknown", "x::y", TestKind::Unknown, "unknown", "x::y"},
      {"markup in names", "a<b>::c&\"d\"\ne", TestKind::Unit, "a&lt;b>",
       "c&amp;&quot;d&quot;&#xA;e"},
  };
  for (const auto& c : cases) {
    // Each name gets a run of its own, so a mismatch points to one row, which the label names.
    const std::string document = document_of(
        {{test_info(c.name, c.kind), CaseOutcome::ok(), std::nullopt, ""}}, tally_of(1, 1, 0, 0));
    EXPECT_TRUE(same_bytes(
        document, concat({kDeclaration, suite_start(0, 1, 0), "<testcase classname=\"",
                          c.class_name, "\" name=\"", c.test_name, "\" time=\"0\"/>", kClosing})))
        << c.label;
  }
}

// A row at a position, as a suite's table registers it.
TestCaseInfo at_line(TestCaseInfo info, std::uint32_t line) {
  // The line must not be zero if the attribute is wanted: the detailed document leaves "line" out
  // for a row whose start_line is zero.
  info.start_line = line;
  return info;
}

JunitConfig detailed(std::string program_name = "sample_suite", bool show_output = false) {
  // The values go by position: show_output, detail, program_name. Swapping the first two would
  // still compile, since both are bool.
  return {show_output, true, std::move(program_name)};
}

// The failure reports as the runner writes them into a test's output.
const std::string kOwnReport =
    "\nthread 'fails' (77) panicked at tests\\sample.cpp:9:5:\n"
    "left != right\n  left: 1\nnote: run with `BACKTRACE_MODE=1` environment variable to "
    "display a backtrace\n";

TEST(JunitReport, DetailGivesPositionsFailureMessagesReportsSkipsAndTimes) {
  BenchFigures bench;
  bench.sum = 2.5;
  // One row for each way a detailed testcase can look: a passed test, a failure with a report in
  // its output, one with neither report nor message, one with a message of its own, a timeout, an
  // ignored test with and without a reason, and a benchmark. The silent skip has no at_line(), so
  // its element has a file but no line.
  const std::vector<Result> results = {
      {at_line(test_info("passes"), 3), CaseOutcome::ok(), milliseconds(250), "quiet\n"},
      {at_line(test_info("fails"), 9), CaseOutcome::failed(), milliseconds(1500),
       "printed first\n" + kOwnReport},
      {at_line(test_info("returns_failure"), 11), CaseOutcome::failed(), std::nullopt, ""},
      {at_line(test_info("should_panic"), 13),
       CaseOutcome::failed_with("test did not panic as expected\nsecond \"line\""), nanoseconds(7),
       ""},
      {at_line(test_info("too_slow"), 15), CaseOutcome::time_limit_exceeded(), milliseconds(2),
       "never written"},
      {at_line(ignored_info("needs_network", "no <network>"), 17), CaseOutcome::ignored(),
       std::nullopt, ""},
      {ignored_info("silent_skip", std::nullopt), CaseOutcome::ignored(), std::nullopt, ""},
      {at_line(test_info("bench"), 19), CaseOutcome::benchmarked(bench), std::nullopt, ""},
  };
  // One passed, four failed, two ignored and one measured make eight. The timeout counts as a
  // failure, and unlike in the plain document each of the eight has an element.
  RunTally tally = tally_of(8, 1, 4, 2);
  tally.measured = 1;
  // Starts with the quote that closes the time attribute and ends with the one that opens the line
  // number. The piece before it therefore stops inside the time, and the piece after it begins
  // with the number.
  const std::string at = R"(" file="tests/sample.cpp" line=")";
  // The panicking test shows its report twice: alone in the failure element, whose message is the
  // report's first line after the heading, and within the whole output in system-out. The failure
  // with its own message uses the first line as the attribute and the full message, with a line
  // break added, as the text; that break leaves the empty section at the end. The failure with
  // neither falls back to "test failed" and has no text. Slashes are changed in the file attribute
  // only, so the report's text keeps its backslash.
  const std::string cases = concat({
      R"(<testcase classname="sample_suite" name="passes" time="0.25)",
      at,
      R"(3"/>)",
      R"(<testcase classname="sample_suite" name="fails" time="1.5)",
      at,
      R"(9">)",
      R"(<failure message="left != right" type="assert">)",
      R"(<![CDATA[thread 'fails' (77) panicked at tests\sample.cpp:9:5:]]>&#xA;)",
      R"(<![CDATA[left != right]]>&#xA;<![CDATA[  left: 1]]>&#xA;)",
      R"(<![CDATA[note: run with `BACKTRACE_MODE=1` environment variable to display a )",
      R"(backtrace]]>&#xA;<![CDATA[]]></failure>)",
      R"(<system-out><![CDATA[printed first]]>&#xA;&#xA;)",
      R"(<![CDATA[thread 'fails' (77) panicked at tests\sample.cpp:9:5:]]>&#xA;)",
      R"(<![CDATA[left != right]]>&#xA;<![CDATA[  left: 1]]>&#xA;)",
      R"(<![CDATA[note: run with `BACKTRACE_MODE=1` environment variable to display a )",
      R"(backtrace]]>&#xA;<![CDATA[]]></system-out></testcase>)",
      R"(<testcase classname="sample_suite" name="returns_failure" time="0)",
      at,
      R"(11">)",
      R"(<failure message="test failed" type="assert"/></testcase>)",
      R"(<testcase classname="sample_suite" name="should_panic" time="0.000000007)",
      at,
      R"(13">)",
      R"(<failure message="test did not panic as expected" type="assert">)",
      R"(<![CDATA[test did not panic as expected]]>&#xA;<![CDATA[second "line"]]>&#xA;)",
      R"(<![CDATA[]]></failure></testcase>)",
      R"(<testcase classname="sample_suite" name="too_slow" time="0.002)",
      at,
      R"(15">)",
      R"(<failure message="time limit exceeded" type="timeout"/></testcase>)",
      R"(<testcase classname="sample_suite" name="needs_network" time="0)",
      at,
      R"(17">)",
      R"(<skipped message="no &lt;network>"/></testcase>)",
      R"(<testcase classname="sample_suite" name="silent_skip" time="0" )",
      R"(file="tests/sample.cpp"><skipped/></testcase>)",
      R"(<testcase classname="benchmark::sample_suite" name="bench" time="2.5)",
      at,
      R"(19" />)",
  });
  EXPECT_TRUE(same_bytes(document_of(results, tally, detailed()),
                         kDeclaration + suite_start(4, 8, 2) + cases + kClosing));
}

TEST(JunitReport, DetailShowsPassedOutputOnlyUnderShowOutput) {
  const std::vector<Result> results = {
      {test_info("chatty"), CaseOutcome::ok(), std::nullopt, "hello\n"}};
  // Left open without its closing bracket, so that each case below can add its own ending: "/>"
  // when the output is hidden, or a system-out element when it is shown.
  const std::string start =
      R"(<testcase classname="p" name="chatty" time="0" file="tests/sample.cpp")";
  EXPECT_TRUE(same_bytes(document_of(results, tally_of(1, 1, 0, 0), detailed("p", false)),
                         kDeclaration + suite_start(0, 1, 0) + start + "/>" + kClosing));
  EXPECT_TRUE(same_bytes(document_of(results, tally_of(1, 1, 0, 0), detailed("p", true)),
                         kDeclaration + suite_start(0, 1, 0) + start +
                             "><system-out><![CDATA[hello]]>&#xA;<![CDATA[]]></system-out>"
                             "</testcase>" +
                             kClosing));
}

// The program's name takes the place of the fixed class names alone; a
// class taken from the test's name stays.
TEST(JunitReport, DetailNamesTheProgramInPlaceOfFixedClassNames) {
  // The "&" in the program's name shows that the replaced class name is escaped too. Unlike in the
  // plain table, the name stands here unescaped and is escaped in the comparison.
  const NameCase cases[] = {
      {"integration", "golden_setup", TestKind::Integration, "suite&co", "golden_setup"},
      {"unit at the root", "splits_words", TestKind::Unit, "suite&co", "splits_words"},
      {"unit path", "parser::splits", TestKind::Unit, "parser", "splits"},
      {"unknown", "x::y", TestKind::Unknown, "suite&co", "x::y"},
      {"documentation", "src/lib.rs - parse", TestKind::Documentation, "src/lib.rs", "parse"},
      {"documentation without separator", "lib-parse", TestKind::Documentation, "suite&co",
       "lib-parse"},
  };
  for (const auto& c : cases) {
    TestCaseInfo info = test_info(c.name, c.kind);
    // Without a source path neither file nor line is written, which keeps the expected element
    // down to its names and time.
    info.source_path.clear();
    const std::string document = document_of({{info, CaseOutcome::ok(), std::nullopt, ""}},
                                             tally_of(1, 1, 0, 0), detailed("suite&co"));
    EXPECT_TRUE(
        same_bytes(document, concat({kDeclaration, suite_start(0, 1, 0), "<testcase classname=\"",
                                     c.class_name == "suite&co" ? "suite&amp;co" : c.class_name,
                                     "\" name=\"", c.test_name, "\" time=\"0\"/>", kClosing})))
        << c.label;
  }
  // A program started without a name keeps the fixed one.
  EXPECT_NE(document_of({{test_info("t"), CaseOutcome::ok(), std::nullopt, ""}},
                        tally_of(1, 1, 0, 0), detailed(""))
                .find(R"(classname="integration")"),
            std::string::npos);
}

TEST(JunitReport, OneLineWhateverTheText) {
  // Line breaks come in by all three ways: the test's name, the failure's message and the output,
  // the last two with a carriage return as well.
  const std::string document = document_of(
      {{test_info("a\nb"), CaseOutcome::failed_with("x\ny\r\n"), std::nullopt, "1\n2\n\n3\r\n"}},
      tally_of(1, 0, 1, 0));
  // find() gives the first line break, so finding it at the last position means that there is no
  // other.
  EXPECT_EQ(document.find('\n'), document.size() - 1) << report_testing::visible(document);
}

TEST(JunitReport, LargeOutputIsWrittenInPiecesThatAddUp) {
  // The document goes out in bounded writes, whatever the size of an output.
  const std::string outputs[] = {std::string(700 << 10, 'x'), std::string((5 << 19) + 3, 'y'),
                                 std::string(700 << 10, 'z')};
  std::vector<Result> results;
  std::string cases;
  // Each output is a run of one letter that needs no escaping, so it is expected as a single CDATA
  // section however many writes it was spread over.
  for (int i = 0; i < 3; ++i) {
    const std::string name = "t" + std::to_string(i);
    const std::string& big = outputs[i];
    results.push_back({test_info(name), CaseOutcome::failed(), std::nullopt, big});
    cases += concat({"<testcase classname=\"integration\" name=\"", name,
                     "\" time=\"0\"><failure type=\"assert\"/><system-out><![CDATA[", big,
                     "]]></system-out></testcase>"});
  }
  RecordingOutput out;
  const std::string document = document_of(results, tally_of(3, 0, 3, 0), {}, &out);
  // The outputs come to about 3.9 MiB, which takes at least four writes of at most 1 MiB, and the
  // declaration is a write of its own. The middle output, just over 2.5 MiB, cannot fit into one
  // write and has to be cut inside its text.
  EXPECT_GT(out.write_sizes.size(), 4u);
  for (const std::size_t size : out.write_sizes) EXPECT_LE(size, std::size_t{1} << 20);
  EXPECT_TRUE(same_bytes(document, kDeclaration + suite_start(3, 3, 0) + cases + kClosing));
}

// Outputs are escaped into the document only when the run finishes, across
// the writes' boundaries, next to results that show none.
TEST(JunitReport, OutputsOfEverySizeAreEscapedWhole) {
  std::string mixed;
  for (int i = 0; mixed.size() < (600u << 10); ++i) {
    // Each line holds a section end, a "<?", an invalid UTF-8 sequence and a control character.
    // Over 600 KiB of such lines, a cut at nearly any place falls close to something that needs
    // escaping.
    mixed += "line " + std::to_string(i) + " ]]> <? \xC3( \x01\n";
  }
  // The two brackets fill the last two bytes of the first 256 KiB and the ">" is the first byte
  // after them. Escaping that looked at pieces of that size one by one would miss the sequence.
  const std::string edge = std::string((256u << 10) - 2, 'e') + "]]>\n";
  const std::vector<Result> results = {
      {test_info("mixed"), CaseOutcome::failed(), std::nullopt, mixed},
      {test_info("quiet"), CaseOutcome::ok(), std::nullopt, ""},
      {test_info("edge"), CaseOutcome::ok(), std::nullopt, edge},
      {test_info("short"), CaseOutcome::failed(), std::nullopt, "a\n"},
      {test_info("silent"), CaseOutcome::failed(), std::nullopt, ""},
  };
  // The expected text escapes the whole output in one call, so the test demands that writing it in
  // pieces gives the same bytes.
  const auto shown = [](std::string_view output) {
    return "<system-out>" + junit_cdata(output) + "</system-out>";
  };
  // With show_output set, the passed "edge" test shows its output next to "quiet", which has none.
  const std::string document = document_of(results, tally_of(5, 2, 3, 0), {true});
  EXPECT_TRUE(same_bytes(
      document,
      concat(
          {kDeclaration, suite_start(3, 5, 0),
           R"(<testcase classname="integration" name="mixed" time="0"><failure type="assert"/>)",
           shown(mixed), "</testcase>",
           R"(<testcase classname="integration" name="quiet" time="0"/>)",
           R"(<testcase classname="integration" name="edge" time="0">)", shown(edge), "</testcase>",
           R"(<testcase classname="integration" name="short" time="0"><failure type="assert"/>)",
           shown("a\n"), "</testcase>",
           R"(<testcase classname="integration" name="silent" time="0"><failure type="assert"/>)",
           "</testcase>", kClosing})));
}

// The report is given a share of storage that the tally's text of the
// failure extends with a note; the document shows the output alone.
TEST(JunitReport, ShowsOnlyTheOutputOfSharedStorage) {
  // The first four bytes, "out\n", are the test's output; the note behind them lies in the same
  // string but outside the share passed below.
  const auto storage = std::make_shared<const std::string>("out\nnote: boom");
  for (const bool detail : {false, true}) {
    RecordingOutput out;
    auto report = make_junit_report(out, {false, detail, ""});
    const RunTally tally = tally_of(1, 0, 1, 0);
    // The run is never started here, so the document has no declaration; the checks look for parts
    // of the text and do not need one.
    EXPECT_FALSE(report->on_result(test_info("t"), RunKind::Test, CaseOutcome::failed_with("boom"),
                                   std::nullopt, CapturedOutput(storage, 4), tally));
    EXPECT_FALSE(report->on_run_finish(tally).error);
    EXPECT_NE(out.all().find("<system-out><![CDATA[out]]>&#xA;<![CDATA[]]></system-out>"),
              std::string::npos)
        << detail << ": " << out.all();
    // Searches for the note with its prefix, because "boom" alone is rightly there as the
    // failure's message.
    EXPECT_EQ(out.all().find("note: boom"), std::string::npos) << detail;
  }
}

TEST(JunitReport, FinishingEmptiesTheList) {
  RecordingOutput out;
  auto report = make_junit_report(out);
  const RunTally tally = tally_of(1, 1, 0, 0);
  EXPECT_FALSE(report->on_run_start(1, std::nullopt));
  EXPECT_FALSE(report->on_result(test_info("t"), RunKind::Test, CaseOutcome::ok(), std::nullopt,
                                 CapturedOutput(), tally));
  EXPECT_FALSE(report->on_run_finish(tally).error);
  // Drops the first document from the recording, so that the comparison sees only what the second
  // finish writes.
  out.writes.clear();
  EXPECT_FALSE(report->on_run_finish(tally).error);
  // The suite still says one test, since the same tally is passed again, but no testcase follows:
  // the first finish gave up the kept results.
  EXPECT_TRUE(same_bytes(out.all(), suite_start(0, 1, 0) + kClosing));
}

TEST(JunitReport, WriteErrorsComeBack) {
  const std::error_code broken_pipe = std::make_error_code(std::errc::broken_pipe);
  RecordingOutput out;
  auto report = make_junit_report(out);
  out.fail_with(broken_pipe);
  EXPECT_EQ(report->on_run_start(1, std::nullopt), broken_pipe);

  const RunTally tally = tally_of(1, 1, 0, 0);
  // Succeeds although the output is broken, because a result is only kept and not written.
  EXPECT_FALSE(report->on_result(test_info("t"), RunKind::Test, CaseOutcome::ok(), std::nullopt,
                                 CapturedOutput(), tally));
  const RunVerdict verdict = report->on_run_finish(tally);
  EXPECT_EQ(verdict.error, broken_pipe);
  // The tally has no failed test, so it is the write error alone that denies success.
  EXPECT_FALSE(verdict.success);
}

}  // namespace
}  // namespace runner
