// The JUnit document seen from outside: the golden suite and the sample
// suite run with --format junit, each document compared byte for byte with
// only measured times, thread ids and failure locations masked, and read
// back by junitparser and by xmllint against the JUnit schema.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/machine_formats.hpp"

namespace e2e {
namespace {

// Runs the same two test programs with JUnit output and compares the XML document they print with
// one put together from fixed pieces. whole_document joins the declaration, the suite element with
// its counts, the test cases and the closing elements; a table supplies the test cases for the
// sample suite. run_junit has the document read back by the JUnit consumer and expects an empty
// standard error before a test compares anything. Times are masked only in cases that measure
// them, so elsewhere a time other than "0" is a failure.
const std::string kGoldenSuite = GOLDEN_VESK_PATH;
const std::string kSampleSuite = SAMPLE_SUITE_PATH;

// No line feed follows the declaration: the document is a single line.
const std::string kDeclaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
// Closes both elements that testsuite() opens. The one raw line feed of the document is at its
// end; those in test output appear as &#xA; references.
const std::string kClosing = "<system-out/><system-err/></testsuite></testsuites>\n";

// The first line of the sample suite's special text as CDATA text: the byte
// 0x01, which XML does not allow, as U+FFFD; 0x7f as it stands; "]]>" and
// "<?" split across sections.
const std::string kSpecialFirstLine =
    "tab\there \"quoted\" 'single' \xEF\xBF\xBD \x7f ]]]]><![CDATA[> <]]><![CDATA[? & < > \\ back";
// The whole special text, which ends with a line feed, up to that line
// feed: its two line feeds in a row are two references side by side.
const std::string kSpecial =
    kSpecialFirstLine + "]]>&#xA;&#xA;<![CDATA[after two line feeds]]>&#xA;";
// Like kSpecial, this text begins inside a CDATA section that the user of the constant must open,
// and ends outside of one.
const std::string kInvalidUtf8 =
    "bad \xEF\xBF\xBD byte, cut \xEF\xBF\xBD sequence, \xC3\xA9 fine]]>&#xA;";
// Unlike the two texts above, the note opens its own section. It ends with an empty one because
// the text ends in a line feed: when the output is over, a section is opened for what follows the
// last line feed, even if that is nothing.
const std::string kNote =
    "<![CDATA[note: run with `BACKTRACE_MODE=1` environment variable to display a backtrace]]>"
    "&#xA;<![CDATA[]]>";

// Takes failures before tests, in the order of the attributes; all three are numbers, so swapped
// arguments compile. The space before the closing bracket is part of the expected bytes, and both
// elements stay open for kClosing.
std::string testsuite(std::size_t failures, std::size_t tests, std::size_t skipped) {
  return R"(<testsuites><testsuite name="test" package="test" id="0" errors="0" failures=")" +
         std::to_string(failures) + R"(" tests=")" + std::to_string(tests) + R"(" skipped=")" +
         std::to_string(skipped) + R"(" >)";
}

// The declaration, the suite with its counts, the test cases as given and
// the closing elements.
std::string whole_document(std::size_t failures, std::size_t tests, std::size_t skipped,
                           std::string_view testcases) {
  // The test cases go in as they are, so they must already be escaped and, where a case needs it,
  // masked. An empty text gives the document of a run without tests.
  std::string document = kDeclaration;
  document += testsuite(failures, tests, skipped);
  document += testcases;
  document += kClosing;
  return document;
}

// Meant for runs and not for listings, since a listing in this format is no XML and would be
// rejected here. The exit code is the caller's to check, because runs with failing tests use this
// too.
ProgramResult run_junit(const std::string& suite, std::vector<std::string> arguments,
                        const Environment& environment = {}) {
  ProgramResult result = run_in_format(suite, "junit", std::move(arguments), environment);
  const ConsumerReading reading = read_back("junit", result.out);
  EXPECT_TRUE(reading.accepted) << reading.complaint << "in:\n" << result.out;
  EXPECT_EQ(result.err, "");
  return result;
}

// --- The golden suite ---

TEST(JunitDocument, GoldenPassingRunIsOneLineOfNineTestCases) {
  std::string expected = kDeclaration + testsuite(0, 9, 0);
  for (const std::string& name : kScenarioNames) {
    expected += R"(<testcase classname="integration" name=")" + name + R"(" time="0"/>)";
  }
  expected += kClosing;
  const ProgramResult result = run_junit(kGoldenSuite, {"--test-threads", "1"});
  EXPECT_EQ(result.exit_code, 0);
  expect_same_report(expected, result.out);
}

TEST(JunitDocument, GoldenRunWithoutMatchIsAnEmptySuite) {
  const ProgramResult result = run_junit(kGoldenSuite, {"no_such_scenario"});
  EXPECT_EQ(result.exit_code, 0);
  expect_same_report(whole_document(0, 0, 0, ""), result.out);
}

// Calls run_in_format directly, because the expected listing is plain text that the XML reader of
// run_junit could not accept.
TEST(JunitDocument, GoldenListingIsThePrettyListing) {
  const ProgramResult result = run_in_format(kGoldenSuite, "junit", {"--list", "golden_setup"});
  EXPECT_EQ(result.exit_code, 0);
  expect_same_report("golden_setup: test\n\n1 test, 0 benchmarks\n", result.out);
}

// --- The sample suite ---

struct DocumentCase {
  std::string title;
  std::vector<std::string> arguments;  // the selection and options
  Environment environment;
  std::string testcases;  // the testcase elements, masked
  std::size_t failures = 0;
  std::size_t tests = 0;
  std::size_t skipped = 0;
  bool times_measured = false;  // masked when measured, else they must be "0"
};

// Sections and line feeds alternate in the expected output. A failure report begins with a line
// feed: after kSpecial, which ends in one, that gives a second reference side by side, while for a
// test without output it gives an empty section first, as in should_panic_text_mismatch. The class
// is the part of a name before its last "::", or "crate" or "integration" for names without one;
// benchmarks get "benchmark::" in front of it. The text constants used here must be defined above
// the table, as they are initialized in order.
const std::vector<DocumentCase> kDocumentCases = {
    {"a failing test: failure element, its output and failure report",
     {"--exact", "print_special_fails"},
     {},
     R"(<testcase classname="crate" name="print_special_fails" time="0">)"
     R"(<failure type="assert"/><system-out><![CDATA[)" +
         kSpecial + "<![CDATA[" + kSpecial +
         "&#xA;<![CDATA[thread 'print_special_fails' (<id>) panicked at <location>:]]>&#xA;"
         "<![CDATA[" +
         kSpecial + "&#xA;" + kNote + "</system-out></testcase>",
     1,
     1,
     0},
    {"bytes that are no UTF-8 become U+FFFD",
     {"--exact", "print_invalid_utf8_fails"},
     {},
     R"(<testcase classname="crate" name="print_invalid_utf8_fails" time="0">)"
     R"(<failure type="assert"/><system-out><![CDATA[)" +
         kInvalidUtf8 +
         "&#xA;<![CDATA[thread 'print_invalid_utf8_fails' (<id>) panicked at "
         "<location>:]]>&#xA;<![CDATA[" +
         kInvalidUtf8 + "&#xA;" + kNote + "</system-out></testcase>",
     1,
     1,
     0},
    {"a name with any bytes: split at its last \"::\", escaped in attributes and CDATA",
     {"odd::"},
     {},
     "<testcase classname=\"odd\" name=\"name\twith &quot;quotes&quot; \xEF\xBF\xBD \x7f "
     "\xEF\xBF\xBD ]]> &lt;? &amp; &lt;&#xA;end\" time=\"0\">"
     R"(<failure type="assert"/><system-out><![CDATA[)" +
         kSpecial + "<![CDATA[" + kSpecial +
         "&#xA;<![CDATA[thread 'odd::name\twith \"quotes\" \xEF\xBF\xBD \x7f \xEF\xBF\xBD "
         "]]]]><![CDATA[> <]]><![CDATA[? & <]]>&#xA;<![CDATA[end' (<id>) panicked at "
         "<location>:]]>&#xA;<![CDATA[" +
         kSpecial + "&#xA;" + kNote + "</system-out></testcase>",
     1,
     1,
     0},
    {"passing tests close at once without --show-output",
     {"--exact", "pass_plain", "pass_prints", "print_special"},
     {},
     R"(<testcase classname="crate" name="pass_plain" time="0"/>)"
     R"(<testcase classname="crate" name="pass_prints" time="0"/>)"
     R"(<testcase classname="crate" name="print_special" time="0"/>)",
     0,
     3,
     0},
    {"passing tests that printed carry their output with --show-output",
     {"--exact", "pass_plain", "pass_prints", "print_special", "--show-output"},
     {},
     R"(<testcase classname="crate" name="pass_plain" time="0"/>)"
     R"(<testcase classname="crate" name="pass_prints" time="0"><system-out>)"
     R"(<![CDATA[a line to standard output]]>&#xA;<![CDATA[a line to standard error]]>&#xA;)"
     R"(<![CDATA[]]></system-out></testcase>)"
     R"(<testcase classname="crate" name="print_special" time="0"><system-out><![CDATA[)" +
         kSpecial + "<![CDATA[]]></system-out></testcase>",
     0,
     3,
     0},
    {"a failure with a message: quotes and line feeds escaped in its attribute",
     {"--exact", "should_panic_text_mismatch"},
     {},
     R"(<testcase classname="crate" name="should_panic_text_mismatch" time="0">)"
     R"(<failure message="panic did not contain expected string&#xA;      panic message: )"
     R"(&quot;bang&quot;&#xA; expected substring: &quot;boom&quot;" type="assert"/>)"
     R"(<system-out><![CDATA[]]>&#xA;<![CDATA[thread 'should_panic_text_mismatch' (<id>) )"
     R"(panicked at <location>:]]>&#xA;<![CDATA[bang]]>&#xA;)" +
         kNote + "</system-out></testcase>",
     1,
     1,
     0},
    {"ignored tests count as skipped and have no element",
     {"--exact", "ignored_plain", "ignored_with_message", "pass_plain"},
     {},
     R"(<testcase classname="crate" name="pass_plain" time="0"/>)",
     0,
     3,
     2},
    {"a unit test over its time limit: timeout failure, its output never written",
     {"--exact", "pass_prints", "--ensure-time"},
     {{"TEST_TIME_UNIT", "0,0"}},
     R"(<testcase classname="crate" name="pass_prints" time="<time>">)"
     R"(<failure type="timeout"/></testcase>)",
     1,
     1,
     0,
     true},
    {"an integration test over its time limit",
     {"--exact", "slow_pass", "--ensure-time"},
     {{"TEST_TIME_INTEGRATION", "1,2"}},
     R"(<testcase classname="integration" name="slow_pass" time="<time>">)"
     R"(<failure type="timeout"/></testcase>)",
     1,
     1,
     0,
     true},
    {"the time of a passing test with --report-time",
     {"--exact", "pass_plain", "--report-time"},
     {},
     R"(<testcase classname="crate" name="pass_plain" time="<time>"/>)",
     0,
     1,
     0,
     true},
    {"benchmarks under their own class with the sum of their samples",
     {"--bench", "--exact", "bench_bytes", "bench_plain"},
     {},
     R"(<testcase classname="benchmark::crate" name="bench_bytes" time="<time>" />)"
     R"(<testcase classname="benchmark::crate" name="bench_plain" time="<time>" />)",
     0,
     2,
     0,
     true},
};

// Failure reports are masked in each case, which changes nothing where there is none. The leading
// space in the searched " time=" keeps the match to a whole attribute name. Where times are not
// measured they stay as printed, so the comparison still proves them to be "0". The exit code
// follows from the failures; skipped tests leave it at 0.
TEST(JunitDocument, SampleTestCasesTakeTheFormOfTheirOutcome) {
  for (const DocumentCase& c : kDocumentCases) {
    SCOPED_TRACE(c.title);
    std::vector<std::string> arguments = {"--test-threads", "1"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ProgramResult result = run_junit(kSampleSuite, arguments, c.environment);
    EXPECT_EQ(result.exit_code, c.failures > 0 ? 101 : 0);
    std::string document = mask_failure_reports(result.out);
    if (c.times_measured) document = mask_numbers_after(document, " time=\"", "<time>");
    expect_same_report(whole_document(c.failures, c.tests, c.skipped, c.testcases), document);
  }
}

// The consumer reads the sections back as the text the test wrote, with
// only the characters that XML does not allow replaced.
TEST(JunitDocument, ConsumerReadsBackTheOutputTheTestWrote) {
  const ProgramResult result =
      run_junit(kSampleSuite, {"--exact", "print_special", "print_invalid_utf8", "--show-output"});
  const ConsumerReading reading = read_back("junit", result.out);
  ASSERT_TRUE(reading.accepted) << reading.complaint;
  for (const std::string_view read : {
           R"("system_out": "tab\there \"quoted\" 'single' \ufffd \u007f ]]> <? & < > \\ )"
           R"(back\n\nafter two line feeds\n", "time": 0.0})",
           R"("system_out": "bad \ufffd byte, cut \ufffd sequence, \u00e9 fine\n", "time": 0.0})",
       }) {
    EXPECT_NE(reading.dump.find(read), std::string::npos) << read << "\nnot in:\n" << reading.dump;
  }
}

// Many tests finishing on several threads, in any order: one whole
// document with every one of them.
TEST(JunitDocument, ParallelRunRecordsEveryTest) {
  const ProgramResult result = run_junit(kSampleSuite, {"--test-threads", "4", "many_"});
  EXPECT_EQ(result.exit_code, 0);
  // rfind with position 0 matches only at the start, so this compares the beginning of the
  // document. It can be written before the loop looks at any test because the counts stand ahead
  // of the test cases.
  EXPECT_EQ(result.out.rfind(kDeclaration + testsuite(0, 200, 0), 0), 0u) << result.out;
  for (int i = 0; i < 200; ++i) {
    std::string number = std::to_string(i);
    // Pads to four digits, so 42 gives many_0042. Elements are searched for one by one since their
    // order depends on which thread finishes first.
    const std::string element = R"(<testcase classname="crate" name="many_)" +
                                std::string(4 - number.size(), '0') + number + R"(" time="0"/>)";
    const std::size_t at = result.out.find(element);
    EXPECT_NE(at, std::string::npos) << element;
    // Searching on from just after the first match shows that the element is not there twice. If
    // the first search found nothing, at + 1 wraps to 0 and the whole document is searched again
    // in vain, so a missing element is reported once, by the check above.
    EXPECT_EQ(result.out.find(element, at + 1), std::string::npos) << element;
  }
  // The closing elements must be the very end, so nothing may be written after the document is
  // complete.
  EXPECT_TRUE(result.out.ends_with(kClosing));
}

}  // namespace
}  // namespace e2e
