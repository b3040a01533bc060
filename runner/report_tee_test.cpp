/*
 * Checks that a tee passes a whole run to both of its reports and stops at the right place when
 * one of them fails. One helper plays eight events through the tee, and the two recording reports
 * are then compared with the expected list of event names.
 */
#include "runner/report_tee.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <system_error>
#include <vector>

#include "runner/report_testing.hpp"

namespace runner {
namespace {

using testing::NotingReport;
using testing::test_info;

// The base is constructed before second_ is bound, so second() must not be called until
// construction is done.
class TeeOfTwo final : public ReportTee {
 public:
  TeeOfTwo(ReportSink& first, ReportSink& second) : ReportTee(first), second_(second) {}

 private:
  ReportSink& second() override { return second_; }
  ReportSink& second_;
};

// Every event once, in order, up to the first error.
std::error_code play_every_event(ReportSink& report) {
  const TestCaseInfo info = test_info("a");
  const RunTally tally;
  if (auto error = report.on_discovery_start()) return error;
  if (auto error = report.on_test_discovered(info, "test")) return error;
  if (auto error = report.on_discovery_finish(DiscoveryTally{1, 0, 0})) return error;
  if (auto error = report.on_run_start(1, std::nullopt)) return error;
  if (auto error = report.on_test_start(info, RunKind::Test)) return error;
  if (auto error = report.on_timeout(info)) return error;
  if (auto error = report.on_result(info, RunKind::Test, CaseOutcome::ok(), std::nullopt,
                                    CapturedOutput(), tally))
    return error;
  // Only the verdict's error is handed back; its success flag is not looked at by these tests.
  return report.on_run_finish(tally).error;
}

const std::vector<std::string> kEveryEvent = {"discovery_start", "discovered a", "discovery_finish",
                                              "run_start 1",     "start a",      "timeout a",
                                              "result a",        "run_finish"};

TEST(ReportTee, HandsEveryEventToTheFirstReportThenToTheSecond) {
  NotingReport first;
  NotingReport second;
  TeeOfTwo tee(first, second);
  EXPECT_FALSE(play_every_event(tee));
  EXPECT_EQ(first.events, kEveryEvent);
  EXPECT_EQ(second.events, kEveryEvent);
}

// An error of either report is the event's; one of the first keeps the
// event from the second.
TEST(ReportTee, AnErrorOfEitherReportEndsTheEvent) {
  // Each event fails once in the first report and once in the second, so eight events give sixteen
  // runs.
  for (std::size_t failing = 0; failing < kEveryEvent.size(); ++failing) {
    for (const bool first_fails : {true, false}) {
      NotingReport first;
      NotingReport second;
      (first_fails ? first : second).fail_from = kEveryEvent[failing];
      TeeOfTwo tee(first, second);
      EXPECT_EQ(play_every_event(tee), std::make_error_code(std::errc::broken_pipe))
          << kEveryEvent[failing] << first_fails;
      // The events ahead of the failing one: with failing at 3 these are the three discovery
      // events, and through adds "run_start 1". With failing at 0 the list is empty.
      const std::vector<std::string> before(
          kEveryEvent.begin(), kEveryEvent.begin() + static_cast<std::ptrdiff_t>(failing));
      std::vector<std::string> through = before;
      through.push_back(kEveryEvent[failing]);
      EXPECT_EQ(first.events, first_fails ? before : through) << kEveryEvent[failing];
      // The failing event is missing here in both cases: either the first report's error kept it
      // away, or the second report failed on it and did not note it.
      EXPECT_EQ(second.events, before) << kEveryEvent[failing];
    }
  }
}

}  // namespace
}  // namespace runner
