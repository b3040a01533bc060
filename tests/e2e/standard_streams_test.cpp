// What tests write to std::cout, std::cerr and std::clog, seen from outside
// through the streams suite: captured with the runner's own printing, in
// the order written, from a test's thread and from a thread it started, in
// every report format, where it can no longer break a document; while what
// is written outside tests goes to the console as it is, and --nocapture
// leaves the streams alone.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/masking.hpp"
#include "tests/e2e/suites.hpp"

namespace e2e {
namespace {

const Environment kUnlocked = {{"TEST_BOOTSTRAP", "1"}};

const std::string kNote =
    "note: run with `BACKTRACE_MODE=1` environment variable to display a backtrace\n";

// What the three tests capture, in the order written.
const std::string kPrinting =
    "one: std::cout 1\ntwo: print_out\nthree: std::cerr\nfour: print_err\nfive: std::clog\n";
const std::string kThreads = "from the test's thread\nfrom a thread it started\n";
const std::string kMarkup = R"({"type": "test", "event": "ok"})"
                            "\n<system-out>not & markup]]></testsuite>\n";
const std::string kFailure =
    "\nthread 'cout_markup_fails' (<id>) panicked at <location>:\n"
    "failed after writing to std::cout\n" +
    kNote;

// What is written outside tests, on standard error: by the suite's main
// around the run, by a thread a test started without the runner, and by the
// run-end hook.
const std::string kBefore = "main, before the run\n";
const std::string kPlainThread = "from a plain std::thread\n";
const std::string kHook = "the run-end hook\n";
const std::string kAfter = "main, after the run\n";

// Thread ids, times and source positions masked, the JSON stream's run time
// too.
std::string masked(const std::string& output) {
  static const std::regex exec_time(R"("exec_time": [0-9.e+-]+)");
  std::string text = std::regex_replace(output, exec_time, R"("exec_time": <time>)");
  text = mask_varying(text);
  static const std::regex location(R"(panicked at [^:\n]+\.cpp:<line>:<column>:)");
  return std::regex_replace(text, location, "panicked at <location>:");
}

// Windows' C runtime writes a stream's line feeds to a pipe as carriage
// return and line feed; what the runner writes has none.
ProgramResult run_streams(std::vector<std::string> arguments, OutputWiring wiring) {
  ProgramResult result = run_suite(Suite::Streams, std::move(arguments), kUnlocked, wiring);
  std::erase(result.err, '\r');
  if (wiring == OutputWiring::ErrIntoOut) std::erase(result.out, '\r');
  return result;
}

TEST(StandardStreams, PrettyShowsWhatTestsWroteWithTheirPrinting) {
  const ProgramResult result =
      run_streams({"--test-threads", "1", "--show-output"}, OutputWiring::Separate);
  EXPECT_EQ(result.exit_code, 101);
  expect_same_text(
      "\nrunning 3 tests\n"
      "test cout_and_printing ... ok\ntest cout_from_threads ... ok\n"
      "test cout_markup_fails ... FAILED\n"
      "\nsuccesses:\n\n---- cout_and_printing stdout ----\n" +
          kPrinting + "\n---- cout_from_threads stdout ----\n" + kThreads +
          "\n\nsuccesses:\n    cout_and_printing\n    cout_from_threads\n"
          "\nfailures:\n\n---- cout_markup_fails stdout ----\n" +
          kMarkup + kFailure +
          "\n\nfailures:\n    cout_markup_fails\n"
          "\ntest result: FAILED. 2 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; "
          "finished in <time>s\n\n",
      masked(result.out));
  expect_same_text(kBefore + kPlainThread + kHook, result.err);
}

TEST(StandardStreams, JsonStreamCarriesTheWritesAsText) {
  const ProgramResult result = run_streams(
      {"-Zunstable-options", "--format", "json", "--test-threads", "1", "--show-output"},
      OutputWiring::Separate);
  EXPECT_EQ(result.exit_code, 101);
  expect_same_text(
      R"({ "type": "suite", "event": "started", "test_count": 3 })"
      "\n"
      R"({ "type": "test", "event": "started", "name": "cout_and_printing" })"
      "\n"
      R"({ "type": "test", "name": "cout_and_printing", "event": "ok", "stdout": "one: std::cout 1\ntwo: print_out\nthree: std::cerr\nfour: print_err\nfive: std::clog\n" })"
      "\n"
      R"({ "type": "test", "event": "started", "name": "cout_from_threads" })"
      "\n"
      R"({ "type": "test", "name": "cout_from_threads", "event": "ok", "stdout": "from the test's thread\nfrom a thread it started\n" })"
      "\n"
      R"({ "type": "test", "event": "started", "name": "cout_markup_fails" })"
      "\n"
      R"({ "type": "test", "name": "cout_markup_fails", "event": "failed", "stdout": "{\"type\": \"test\", \"event\": \"ok\"}\n<system-out>not & markup]]></testsuite>\n\nthread 'cout_markup_fails' (<id>) panicked at <location>:\nfailed after writing to std::cout\nnote: run with `BACKTRACE_MODE=1` environment variable to display a backtrace\n" })"
      "\n"
      R"({ "type": "suite", "event": "failed", "passed": 2, "failed": 1, "ignored": 0, "measured": 0, "filtered_out": 0, "exec_time": <time> })"
      "\n",
      masked(result.out));
  expect_same_text(kBefore + kPlainThread + kHook, result.err);
}

TEST(StandardStreams, JunitDocumentCarriesTheWritesAsText) {
  const ProgramResult result = run_streams(
      {"-Zunstable-options", "--format", "junit", "--test-threads", "1", "--show-output"},
      OutputWiring::Separate);
  EXPECT_EQ(result.exit_code, 101);
  expect_same_text(
      R"(<?xml version="1.0" encoding="UTF-8"?>)"
      R"(<testsuites><testsuite name="test" package="test" id="0" errors="0" failures="1" tests="3" skipped="0" >)"
      R"(<testcase classname="crate" name="cout_and_printing" time="0"><system-out>)"
      R"(<![CDATA[one: std::cout 1]]>&#xA;<![CDATA[two: print_out]]>&#xA;)"
      R"(<![CDATA[three: std::cerr]]>&#xA;<![CDATA[four: print_err]]>&#xA;)"
      R"(<![CDATA[five: std::clog]]>&#xA;<![CDATA[]]></system-out></testcase>)"
      R"(<testcase classname="crate" name="cout_from_threads" time="0"><system-out>)"
      R"(<![CDATA[from the test's thread]]>&#xA;<![CDATA[from a thread it started]]>&#xA;)"
      R"(<![CDATA[]]></system-out></testcase>)"
      R"(<testcase classname="crate" name="cout_markup_fails" time="0">)"
      R"(<failure type="assert"/><system-out>)"
      R"(<![CDATA[{"type": "test", "event": "ok"}]]>&#xA;)"
      R"(<![CDATA[<system-out>not & markup]]]]><![CDATA[></testsuite>]]>&#xA;&#xA;)"
      R"(<![CDATA[thread 'cout_markup_fails' (<id>) panicked at <location>:]]>&#xA;)"
      R"(<![CDATA[failed after writing to std::cout]]>&#xA;)"
      R"(<![CDATA[note: run with `BACKTRACE_MODE=1` environment variable to display a backtrace]]>&#xA;)"
      R"(<![CDATA[]]></system-out></testcase>)"
      "<system-out/><system-err/></testsuite></testsuites>\n",
      masked(result.out));
  expect_same_text(kBefore + kPlainThread + kHook, result.err);
}

TEST(StandardStreams, PassingRunWritesOutsideTestsAroundTheReport) {
  const ProgramResult result =
      run_streams({"--test-threads", "1", "cout_and_printing"}, OutputWiring::ErrIntoOut);
  EXPECT_EQ(result.exit_code, 0);
  expect_same_text(kBefore +
                       "\nrunning 1 test\ntest cout_and_printing ... ok\n"
                       "\ntest result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; "
                       "2 filtered out; finished in <time>s\n\n" +
                       kHook + kAfter,
                   masked(result.out));
}

TEST(StandardStreams, NoCaptureLeavesTheStreamsAlone) {
  const ProgramResult result = run_streams(
      {"--nocapture", "--test-threads", "1", "cout_and_printing"}, OutputWiring::ErrIntoOut);
  EXPECT_EQ(result.exit_code, 0);
  expect_same_text(kBefore + "\nrunning 1 test\ntest cout_and_printing ... " + kPrinting +
                       "ok\n\ntest result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; "
                       "2 filtered out; finished in <time>s\n\n" +
                       kHook + kAfter,
                   masked(result.out));
}

}  // namespace
}  // namespace e2e
