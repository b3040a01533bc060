/*
 * Plays the same sample run through the tee and through a lone JUnit report, and compares the two
 * documents byte by byte. A console double notes the events that reach it and can be told to fail,
 * which shows how an error there cuts the copy short. Discovery events alone must leave the copy
 * empty.
 */
#include "runner/report_junit_copy.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/machine_reports_testing.hpp"
#include "runner/report_testing.hpp"

namespace runner {
namespace {

using report_testing::RecordingOutput;
using report_testing::same_bytes;
using report_testing::tally_of;
using report_testing::test_info;
using testing::kSampleRunEvents;
using testing::NotingReport;
using testing::play_sample_run;

TEST(JunitCopyReport, ConsoleSeesEveryEventAndTheCopyIsTheJunitDocument) {
  RunTally tally = tally_of(3, 1, 1, 1);
  for (const bool show_output : {false, true}) {
    RecordingOutput alone_output;
    const auto alone = make_junit_report(alone_output, JunitConfig{show_output});
    ASSERT_FALSE(play_sample_run(*alone, tally).error);

    NotingReport console;
    JunitCopyReport both(console, JunitConfig{show_output});
    const RunVerdict verdict = play_sample_run(both, tally);
    EXPECT_FALSE(verdict.error);
    EXPECT_FALSE(verdict.success) << "the console's verdict: one test failed";
    EXPECT_EQ(console.events, kSampleRunEvents);
    // The document is taken after the finish event, which writes all of it but the declaration.
    EXPECT_TRUE(same_bytes(both.take_document(), alone_output.all())) << show_output;
  }
}

TEST(JunitCopyReport, AConsoleErrorEndsTheEventAndLeavesTheDocumentUnfinished) {
  const RunTally tally = tally_of(3, 1, 1, 1);
  NotingReport console;
  // The event that fails is not noted itself, so the last one noted below is the result before it.
  // The run ends with the console's error, and the copy never gets its body.
  console.fail_from = "result fails";
  JunitCopyReport both(console, JunitConfig{});
  const RunVerdict verdict = play_sample_run(both, tally);
  EXPECT_EQ(verdict.error, std::make_error_code(std::errc::broken_pipe));
  EXPECT_EQ(console.events.back(), "result passes");
  // Only the declaration: the body comes when the run finishes.
  EXPECT_EQ(both.take_document(), R"(<?xml version="1.0" encoding="UTF-8"?>)");
}

TEST(JunitCopyReport, DiscoveryWritesNothingIntoTheCopy) {
  NotingReport console;
  JunitCopyReport both(console, JunitConfig{});
  EXPECT_FALSE(both.on_discovery_start());
  EXPECT_FALSE(both.on_test_discovered(test_info("listed"), "test"));
  EXPECT_FALSE(both.on_discovery_finish(DiscoveryTally{1, 0, 0}));
  EXPECT_EQ(console.events,
            (std::vector<std::string>{"discovery_start", "discovered listed", "discovery_finish"}));
  EXPECT_EQ(both.take_document(), "");
}

}  // namespace
}  // namespace runner
