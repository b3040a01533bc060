/*
 * Plays one sample run through a JsonCopyReport and compares its document, byte for byte, with
 * what a plain JSON report writes for the same run. A noting console stands in front, so the tests
 * also see which events reached it and can make it fail at a chosen one. One test stacks a JUnit
 * copy on top to show that copies can be chained.
 */
#include "runner/report_json_copy.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "runner/machine_reports_testing.hpp"
#include "runner/report_junit_copy.hpp"
#include "runner/report_testing.hpp"

namespace runner {
namespace {

using report_testing::RecordingOutput;
using report_testing::same_bytes;
using report_testing::tally_of;
using report_testing::test_info;
using std::chrono::milliseconds;
using testing::kSampleRunEvents;
using testing::NotingReport;
using testing::play_sample_run;

TEST(JsonCopyReport, ConsoleSeesEveryEventAndTheCopyIsTheJsonStream) {
  RunTally tally = tally_of(3, 1, 1, 1);
  tally.exec_time = milliseconds(1500);
  // The second pair reverses both defaults. The sample run has timed results, so a copy that
  // ignored its `config` would write "exec_time" members that the report alone leaves out.
  for (const JsonConfig config : {JsonConfig{false, true}, JsonConfig{true, false}}) {
    RecordingOutput alone_output;
    const auto alone = make_json_report(alone_output, config);
    ASSERT_FALSE(play_sample_run(*alone, tally).error);

    NotingReport console;
    JsonCopyReport both(console, config);
    const RunVerdict verdict = play_sample_run(both, tally);
    EXPECT_FALSE(verdict.error);
    EXPECT_FALSE(verdict.success) << "the console's verdict: one test failed";
    EXPECT_EQ(console.events, kSampleRunEvents);
    EXPECT_TRUE(same_bytes(both.take_document(), alone_output.all()));
  }
}

// The console, the JSON stream and the JUnit document at once: each copy
// follows the report before it, and each is what its format alone writes.
TEST(JsonCopyReport, ChainsWithTheJunitCopy) {
  const RunTally tally = tally_of(3, 1, 1, 1);
  RecordingOutput json_alone;
  // The temporary report lives until the end of the full expression, long enough for the whole run
  // to be played into it.
  ASSERT_FALSE(play_sample_run(*make_json_report(json_alone), tally).error);
  RecordingOutput junit_alone;
  ASSERT_FALSE(play_sample_run(*make_junit_report(junit_alone), tally).error);

  NotingReport console;
  JsonCopyReport json(console, JsonConfig{});
  // Events enter at `all`, which hands them to `json`, which hands them to `console`. Each report
  // is built on the one declared before it, so the order of these three lines matters.
  JunitCopyReport all(json, JunitConfig{});
  EXPECT_FALSE(play_sample_run(all, tally).error);
  EXPECT_EQ(console.events, kSampleRunEvents);
  EXPECT_TRUE(same_bytes(json.take_document(), json_alone.all()));
  EXPECT_TRUE(same_bytes(all.take_document(), junit_alone.all()));
}

TEST(JsonCopyReport, AConsoleErrorEndsTheEventAndLeavesTheStreamUnfinished) {
  NotingReport console;
  console.fail_from = "result fails";
  JsonCopyReport both(console, JsonConfig{});
  const RunVerdict verdict = play_sample_run(both, tally_of(3, 1, 1, 1));
  EXPECT_EQ(verdict.error, std::make_error_code(std::errc::broken_pipe));
  const std::string stream = both.take_document();
  // The stream stops at the result before the failing one: the console is served first, and its
  // error keeps the event from the JSON report.
  EXPECT_TRUE(stream.ends_with("\"name\": \"passes\", \"event\": \"ok\", \"exec_time\": 0.25 }\n"))
      << stream;
}

}  // namespace
}  // namespace runner
