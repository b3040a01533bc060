// What every report's tests share: descriptors made in one line, and a
// report that does nothing for tests to build their doubles on.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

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
                            std::optional<std::chrono::nanoseconds>, std::string_view,
                            const RunTally&) override {
    return {};
  }
  RunVerdict on_run_finish(const RunTally& tally) override { return {{}, tally.failed == 0}; }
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

}  // namespace runner::testing
