// The project's JUnit schema, tests/e2e/junit.xsd, on its own: small
// documents run through xmllint. Every form the runner writes is accepted,
// and so is what other producers add; broken documents are refused for the
// reason xmllint names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/machine_formats.hpp"

namespace e2e {
namespace {

// This string and the next must stay defined above kAccepted. Objects at namespace scope in one
// source file are initialised in the order of their definitions, and the initialiser of kAccepted
// calls runner_document, which reads both.
const std::string kDeclaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
// Closes the two elements that runner_document opens. The empty outputs stand after the test cases
// because the schema refuses a test case that follows them, as a row of kRefused checks.
const std::string kSuiteEnd = "<system-out/><system-err/></testsuite></testsuites>\n";

// A document in the runner's own form around `testcases`.
std::string runner_document(int failures, int tests, const std::string& testcases) {
  // The counts go into the attributes as given and are not worked out from `testcases`, so a
  // caller keeps them in step by hand: one failing and one passing case need runner_document(1, 2,
  // ...). `testcases` is inserted unescaped and must already be XML.
  return kDeclaration +
         R"(<testsuites><testsuite name="test" package="test" id="0" errors="0" failures=")" +
         std::to_string(failures) + R"(" tests=")" + std::to_string(tests) + R"(" skipped="0" >)" +
         testcases + kSuiteEnd;
}

// A suite named "t" inside <testsuites>, holding `content`.
std::string in_suite(const std::string& content) {
  // The suite carries its one required attribute and nothing else, so a complaint about the result
  // can only come from `content`, which is inserted as it stands. The XML declaration may be left
  // out, since a document without it is still well-formed.
  return R"(<testsuites><testsuite name="t">)" + content + "</testsuite></testsuites>";
}

struct AcceptedCase {
  std::string title;
  std::string document;
};

struct RefusedCase {
  std::string title;
  std::string document;
  // Searched for as a substring, so it can stop before wording that is of no interest: "'one' is
  // not a valid value" leaves out the type that xmllint names next. It must not be empty, because
  // an empty string is found in every complaint.
  std::string reason;  // a piece of xmllint's complaint
};

// Adjacent raw strings join without a line break, so the line feeds in the runner's rows are those
// written as &#xA;. The CDATA row shows how "]]>" is carried, which would otherwise end a section:
// the first section holds "a ]]", the second "> <", the third "? &". Together with the two
// references the text reads "a ]]> <? &" and two line feeds. The benchmark row fixes that nan,
// -nan and inf pass as times.
const std::vector<AcceptedCase> kAccepted = {
    {"the runner: passing tests closed at once, whole and fractional times",
     runner_document(0, 3,
                     R"(<testcase classname="integration" name="golden_setup" time="0"/>)"
                     R"(<testcase classname="crate" name="pass" time="0.25"/>)"
                     R"(<testcase classname="crate" name="slow" time="61"/>)")},
    {"the runner: an empty suite", runner_document(0, 0, "")},
    {"the runner: a failure, then the output in CDATA sections and line feed references",
     runner_document(1, 1,
                     R"(<testcase classname="crate" name="fails" time="0">)"
                     R"(<failure type="assert"/><system-out><![CDATA[a ]]]]><![CDATA[> <]]>)"
                     R"(<![CDATA[? &]]>&#xA;&#xA;<![CDATA[]]></system-out></testcase>)")},
    {"the runner: a failure message with escaped quotes and line feeds",
     runner_document(1, 1,
                     R"(<testcase classname="odd" name="a&amp;&lt;&quot;&#xA;" time="0">)"
                     R"(<failure message="said &quot;no&quot;&#xA;twice" type="assert"/>)"
                     R"(</testcase>)")},
    {"the runner: a timeout, a passing test with its output",
     runner_document(1, 2,
                     R"(<testcase classname="integration" name="slow" time="1.000000001">)"
                     R"(<failure type="timeout"/></testcase>)"
                     R"(<testcase classname="crate" name="prints" time="0"><system-out>)"
                     R"(<![CDATA[line]]>&#xA;<![CDATA[]]></system-out></testcase>)")},
    {"the runner: benchmarks, their time a sum in nanoseconds, long or not a number",
     runner_document(
         0, 6,
         R"(<testcase classname="benchmark::crate" name="b" time="1234567.5" />)"
         R"(<testcase classname="benchmark::crate" name="c" time="1000000000000000000000" />)"
         R"(<testcase classname="benchmark::crate" name="d" time="0.000000023333333333333333" />)"
         R"(<testcase classname="benchmark::crate" name="e" time="nan" />)"
         R"(<testcase classname="benchmark::crate" name="f" time="-nan" />)"
         R"(<testcase classname="benchmark::crate" name="g" time="inf" />)")},
    {"other producers: indented, with every optional attribute and element",
     R"(<?xml version="1.0"?>
<testsuites name="all" tests="3" failures="1" errors="1" skipped="1" disabled="0" assertions="7"
            time="1.5" timestamp="2024-05-01T12:00:00">
  <testsuite name="lib" tests="3" failures="1" errors="1" skipped="1" time="1.5"
             timestamp="2024-05-01T12:00:00.123+02:00" hostname="ci-7" id="lib" file="lib.py">
    <properties>
      <property name="seed" value="42"/>
      <property name="note">as text</property>
    </properties>
    <testcase name="a" classname="lib.A" time="0.5" file="lib.py" line="12" assertions="3">
      <error message="boom" type="RuntimeError">Traceback, line 12</error>
      <system-err>warned</system-err>
    </testcase>
    <testcase name="b" classname="lib.A" status="run">
      <failure message="1 != 2">expected 1, got 2</failure>
      <failure message="and again"/>
      <system-out>out</system-out>
      <system-err>err</system-err>
    </testcase>
    <testcase name="c"><skipped message="not on this system"/></testcase>
    <system-out>suite output</system-out>
  </testsuite>
</testsuites>
)"},
    {"a lone suite as the root",
     R"(<testsuite name="t" tests="1"><testcase name="a"/></testsuite>)"},
    {"an empty list of suites", "<testsuites/>"},
};

// Each document has a single fault, so that the complaint can be tied to it. All but the last are
// well-formed and fail against the schema; the last fails in the parser, hence the different style
// of its reason. Times are refused by a pattern, which is why 1e-05 fails although it is a number,
// while counts and timestamps fail by their type. The reasons quote xmllint's own wording and have
// to follow it if it changes.
const std::vector<RefusedCase> kRefused = {
    {"a test case without a name", in_suite(R"(<testcase classname="c" time="0"/>)"),
     "Element 'testcase': The attribute 'name' is required but missing."},
    {"a suite without a name", R"(<testsuites><testsuite tests="0"/></testsuites>)",
     "Element 'testsuite': The attribute 'name' is required but missing."},
    {"a property without a name", in_suite(R"(<properties><property value="x"/></properties>)"),
     "Element 'property': The attribute 'name' is required but missing."},
    {"a failure count that is no number",
     R"(<testsuites><testsuite name="t" failures="one"/></testsuites>)",
     "Element 'testsuite', attribute 'failures': 'one' is not a valid value"},
    {"a negative test count", R"(<testsuites><testsuite name="t" tests="-1"/></testsuites>)",
     "Element 'testsuite', attribute 'tests': '-1' is not a valid value"},
    {"a time with an exponent", in_suite(R"(<testcase name="a" time="1e-05"/>)"),
     "Element 'testcase', attribute 'time': [facet 'pattern'] The value '1e-05'"},
    {"a negative time", in_suite(R"(<testcase name="a" time="-0.5"/>)"),
     "Element 'testcase', attribute 'time': [facet 'pattern'] The value '-0.5'"},
    {"a time with a decimal comma", in_suite(R"(<testcase name="a" time="0,5"/>)"),
     "Element 'testcase', attribute 'time': [facet 'pattern'] The value '0,5'"},
    {"a timestamp that is no date",
     R"(<testsuites><testsuite name="t" timestamp="yesterday"/></testsuites>)",
     "Element 'testsuite', attribute 'timestamp': 'yesterday' is not a valid value"},
    {"line 0", in_suite(R"(<testcase name="a" line="0"/>)"),
     "Element 'testcase', attribute 'line': '0' is not a valid value"},
    {"a misspelt attribute", R"(<testsuites><testsuite name="t" failurs="1"/></testsuites>)",
     "Element 'testsuite', attribute 'failurs': The attribute 'failurs' is not allowed."},
    {"a failure outside a test case", in_suite(R"(<failure type="assert"/>)"),
     "Element 'failure': This element is not expected."},
    {"a test case outside a suite", R"(<testsuites><testcase name="a"/></testsuites>)",
     "Element 'testcase': This element is not expected."},
    {"a test case after the suite's output",
     in_suite(R"(<system-out/><system-err/><testcase name="a"/>)"),
     "Element 'testcase': This element is not expected."},
    {"two outputs in one test case",
     in_suite(R"(<testcase name="a"><system-out>x</system-out><system-out>y</system-out>)"
              R"(</testcase>)"),
     "Element 'system-out': This element is not expected."},
    {"elements inside a failure",
     in_suite(R"(<testcase name="a"><failure><message>x</message></failure></testcase>)"),
     "Element 'failure': Element content is not allowed"},
    {"an unknown root element", R"(<testresults><testsuite name="t"/></testresults>)",
     "Element 'testresults': No matching global declaration available for the validation root."},
    {"a test case as the root", R"(<testcase name="a"/>)",
     "Element 'testcase': No matching global declaration available for the validation root."},
    {"a document that is not well-formed", R"(<testsuites><testsuite name="t"></testsuites>)",
     "Opening and ending tag mismatch"},
};

// The checks are EXPECT and not ASSERT, so one refused document does not hide the result of the
// rows after it. The trace adds the row's title to a failure, as all rows share the same source
// line.
TEST(JunitSchema, AcceptsTheRunnersFormsAndWhatOtherProducersAdd) {
  for (const AcceptedCase& c : kAccepted) {
    SCOPED_TRACE(c.title);
    const ConsumerReading reading = validate_with_junit_schema(c.document);
    EXPECT_TRUE(reading.accepted) << reading.complaint << "in:\n" << c.document;
  }
}

// Refusal alone proves little, since xmllint also exits with an error when it can't load the
// schema. The second check ties the refusal to the fault that the row is about.
TEST(JunitSchema, RefusesBrokenDocumentsForTheirFault) {
  for (const RefusedCase& c : kRefused) {
    SCOPED_TRACE(c.title);
    const ConsumerReading reading = validate_with_junit_schema(c.document);
    EXPECT_FALSE(reading.accepted) << "accepted:\n" << c.document;
    // The complaint begins with the path of a temporary file, which differs from run to run, so a
    // piece of it is searched for instead of comparing the whole text.
    EXPECT_NE(reading.complaint.find(c.reason), std::string::npos)
        << "expected \"" << c.reason << "\" in:\n"
        << reading.complaint;
  }
}

}  // namespace
}  // namespace e2e
