#include "runner/report_junit_copy.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "runner/machine_reports_testing.hpp"

namespace runner {
namespace {

using report_testing::RecordingOutput;
using report_testing::same_bytes;
using report_testing::tally_of;
using report_testing::test_info;
using std::chrono::milliseconds;

// A console report that notes each event by name and can be made to fail
// from a given event on.
class NotingSink final : public ReportSink {
 public:
  std::vector<std::string> events;
  std::string fail_from;  // the event from which every call fails

  std::error_code on_discovery_start() override { return note("discovery_start"); }
  std::error_code on_test_discovered(const TestCaseInfo& info, std::string_view) override {
    return note("discovered " + info.name);
  }
  std::error_code on_discovery_finish(const DiscoveryTally&) override {
    return note("discovery_finish");
  }
  std::error_code on_run_start(std::size_t count, std::optional<std::uint64_t>) override {
    return note("run_start " + std::to_string(count));
  }
  std::error_code on_test_start(const TestCaseInfo& info, RunKind) override {
    return note("start " + info.name);
  }
  std::error_code on_timeout(const TestCaseInfo& info) override {
    return note("timeout " + info.name);
  }
  std::error_code on_result(const TestCaseInfo& info, RunKind, const CaseOutcome&,
                            std::optional<std::chrono::nanoseconds>, std::string_view,
                            const RunTally&) override {
    return note("result " + info.name);
  }
  RunVerdict on_run_finish(const RunTally& tally) override {
    return {note("run_finish"), tally.failed == 0};
  }

 private:
  std::error_code note(std::string event) {
    if (!fail_from.empty() && event.rfind(fail_from, 0) == 0) failing_ = true;
    if (failing_) return std::make_error_code(std::errc::broken_pipe);
    events.push_back(std::move(event));
    return {};
  }
  bool failing_ = false;
};

// One run's events: a passing test with output, a failing one that timed
// out first, an ignored one.
template <typename Report>
RunVerdict play_run(Report& report, const RunTally& tally) {
  const TestCaseInfo passes = test_info("passes");
  const TestCaseInfo fails = test_info("fails");
  const TestCaseInfo skipped = test_info("skipped");
  if (auto error = report.on_run_start(3, 42)) return {error, false};
  for (const TestCaseInfo* info : {&passes, &fails, &skipped}) {
    if (auto error = report.on_test_start(*info, RunKind::Test)) return {error, false};
  }
  if (auto error = report.on_timeout(fails)) return {error, false};
  if (auto error = report.on_result(passes, RunKind::Test, CaseOutcome::ok(), milliseconds(250),
                                    "printed\n", tally))
    return {error, false};
  if (auto error = report.on_result(fails, RunKind::Test, CaseOutcome::failed_with("bad \"x\""),
                                    std::nullopt, "out\n", tally))
    return {error, false};
  if (auto error =
          report.on_result(skipped, RunKind::Test, CaseOutcome::ignored(), std::nullopt, "", tally))
    return {error, false};
  return report.on_run_finish(tally);
}

TEST(JunitCopyReport, ConsoleSeesEveryEventAndTheCopyIsTheJunitDocument) {
  RunTally tally = tally_of(3, 1, 1, 1);
  for (const bool show_output : {false, true}) {
    RecordingOutput alone_output;
    const auto alone = make_junit_report(alone_output, JunitConfig{show_output});
    ASSERT_FALSE(play_run(*alone, tally).error);

    NotingSink console;
    JunitCopyReport both(console, JunitConfig{show_output});
    const RunVerdict verdict = play_run(both, tally);
    EXPECT_FALSE(verdict.error);
    EXPECT_FALSE(verdict.success) << "the console's verdict: one test failed";
    EXPECT_EQ(console.events,
              (std::vector<std::string>{"run_start 3", "start passes", "start fails",
                                        "start skipped", "timeout fails", "result passes",
                                        "result fails", "result skipped", "run_finish"}));
    EXPECT_TRUE(same_bytes(both.take_document(), alone_output.all())) << show_output;
  }
}

TEST(JunitCopyReport, AConsoleErrorEndsTheEventAndLeavesTheDocumentUnfinished) {
  const RunTally tally = tally_of(3, 1, 1, 1);
  NotingSink console;
  console.fail_from = "result fails";
  JunitCopyReport both(console, JunitConfig{});
  const RunVerdict verdict = play_run(both, tally);
  EXPECT_EQ(verdict.error, std::make_error_code(std::errc::broken_pipe));
  EXPECT_EQ(console.events.back(), "result passes");
  // Only the declaration: the body comes when the run finishes.
  EXPECT_EQ(both.take_document(), R"(<?xml version="1.0" encoding="UTF-8"?>)");
}

TEST(JunitCopyReport, DiscoveryWritesNothingIntoTheCopy) {
  NotingSink console;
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
