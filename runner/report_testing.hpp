// What every report's tests share: descriptors made in one line, a report
// that does nothing for tests to build their doubles on, one that notes
// the events it is given, and one short run to play through a report.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "runner/report.hpp"
#include "runner/runner.hpp"

namespace runner::testing {

// Writes nothing and answers success to every event, and on_run_finish as
// every format does: a test's report overrides only the events it watches.
class NullReport : public ReportSink {
 public:
  std::error_code on_discovery_start() override { return {}; }
  std::error_code on_test_discovered(const TestCaseInfo&, std::string_view) override { return {}; }
  std::error_code on_discovery_finish(const DiscoveryTally&) override { return {}; }
  std::error_code on_run_start(std::size_t, std::optional<std::uint64_t>) override { return {}; }
  std::error_code on_test_start(const TestCaseInfo&, RunKind) override { return {}; }
  std::error_code on_timeout(const TestCaseInfo&) override { return {}; }
  std::error_code on_result(const TestCaseInfo&, RunKind, const CaseOutcome&,
                            std::optional<std::chrono::nanoseconds>, const CapturedOutput&,
                            const RunTally&) override {
    return {};
  }
  RunVerdict on_run_finish(const RunTally& tally) override { return {{}, tally.failed == 0}; }
};

// Notes each event by name ("result <test>") and can be made to fail from a
// given event on: for the tests of reports that hand events on.
class NotingReport final : public ReportSink {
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
                            std::optional<std::chrono::nanoseconds>, const CapturedOutput&,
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

// An integration test (unless said otherwise) registered in a source file
// whose path holds a backslash, as on Windows, for the escaping to show.
inline TestCaseInfo test_info(std::string name, TestKind kind = TestKind::Integration) {
  TestCaseInfo info;
  info.name = std::move(name);
  info.test_kind = kind;
  info.source_path = "tests\\sample.cpp";
  return info;
}

inline TestCaseInfo ignored_info(std::string name, std::optional<std::string> message) {
  TestCaseInfo info = test_info(std::move(name));
  info.ignore = true;
  info.ignore_message = std::move(message);
  return info;
}

// One run's events: a passing test with output, a failing one that timed
// out first, an ignored one. Ends at the first event that fails.
inline RunVerdict play_sample_run(ReportSink& report, const RunTally& tally) {
  const TestCaseInfo passes = test_info("passes");
  const TestCaseInfo fails = test_info("fails");
  const TestCaseInfo skipped = test_info("skipped");
  if (auto error = report.on_run_start(3, 42)) return {error, false};
  for (const TestCaseInfo* info : {&passes, &fails, &skipped}) {
    if (auto error = report.on_test_start(*info, RunKind::Test)) return {error, false};
  }
  if (auto error = report.on_timeout(fails)) return {error, false};
  if (auto error =
          report.on_result(passes, RunKind::Test, CaseOutcome::ok(), std::chrono::milliseconds(250),
                           CapturedOutput("printed\n"), tally))
    return {error, false};
  if (auto error = report.on_result(fails, RunKind::Test, CaseOutcome::failed_with("bad \"x\""),
                                    std::nullopt, CapturedOutput("out\n"), tally))
    return {error, false};
  if (auto error = report.on_result(skipped, RunKind::Test, CaseOutcome::ignored(), std::nullopt,
                                    CapturedOutput(), tally))
    return {error, false};
  return report.on_run_finish(tally);
}

// The events of play_sample_run as NotingReport notes them.
inline const std::vector<std::string> kSampleRunEvents = {
    "run_start 3",   "start passes", "start fails",    "start skipped", "timeout fails",
    "result passes", "result fails", "result skipped", "run_finish"};

}  // namespace runner::testing
