// The report interface that every output format implements, the output it
// writes to, and the counts a listing or a run keeps.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "runner/outcome.hpp"
#include "runner/platform/color.hpp"
#include "runner/run_kind.hpp"
#include "runner/runner.hpp"

namespace runner {

// The reports colour words in the colours that the console can show.
using platform::Color;

// Where a report writes: every piece is written whole and flushed before the
// call returns; a failure comes back as an I/O error.
class Output {
 public:
  virtual ~Output() = default;
  virtual std::error_code write(std::string_view bytes) = 0;
  // Writes a word in a colour where the output can show colour, plain
  // otherwise.
  virtual std::error_code write_colored(std::string_view bytes, Color color) = 0;
};

struct TestWithOutput {
  TestCaseInfo info;
  std::string output;
};

// The counts and lists of a run, kept by the run flow and shown by the
// reports. The passed tests are listed only under --show-output, the one
// case in which they are shown.
struct RunTally {
  std::vector<TestWithOutput> failures;
  std::vector<TestWithOutput> successes;
  std::vector<TestWithOutput> ignores;
  std::vector<TestWithOutput> time_failures;
  std::optional<std::chrono::nanoseconds> exec_time;
  std::size_t total = 0;
  std::size_t passed = 0;
  std::size_t failed = 0;
  std::size_t ignored = 0;
  std::size_t filtered_out = 0;
  std::size_t measured = 0;
};

struct DiscoveryTally {
  std::size_t tests = 0;
  std::size_t benchmarks = 0;
  std::size_t ignored = 0;
};

// What on_run_finish answers: an I/O error, or whether the run succeeded.
struct RunVerdict {
  std::error_code error;
  bool success = false;
};

class ReportSink {
 public:
  virtual ~ReportSink() = default;
  virtual std::error_code on_discovery_start() = 0;
  virtual std::error_code on_test_discovered(const TestCaseInfo& info, std::string_view kind) = 0;
  virtual std::error_code on_discovery_finish(const DiscoveryTally& tally) = 0;
  virtual std::error_code on_run_start(std::size_t test_count,
                                       std::optional<std::uint64_t> shuffle_seed) = 0;
  // The entry kind tells the console reports which names to pad: a
  // benchmark function measured under --bench.
  virtual std::error_code on_test_start(const TestCaseInfo& info, RunKind kind) = 0;
  virtual std::error_code on_timeout(const TestCaseInfo& info) = 0;
  virtual std::error_code on_result(const TestCaseInfo& info, RunKind kind,
                                    const CaseOutcome& outcome,
                                    std::optional<std::chrono::nanoseconds> exec_time,
                                    std::string_view output, const RunTally& tally) = 0;
  virtual RunVerdict on_run_finish(const RunTally& tally) = 0;
};

}  // namespace runner
