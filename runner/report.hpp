// The report interface that every output format implements, the output it
// writes to, and the counts a listing or a run keeps.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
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
  // Between the two, what other threads write to the same place waits, so
  // that a text written in several pieces (a report line that carries a
  // large output) reaches it whole. Where the report is the only writer,
  // they do nothing.
  virtual void begin_unit() {}
  virtual void end_unit() {}
};

// A test's captured output: its bytes, in storage that the run holds once.
// The tally keeps the storage of the tests it lists, and a report that
// writes an output only when the run ends keeps a CapturedOutput too: a
// share of that storage rather than a copy, since an output can be hundreds
// of MiB. Storage may hold more than the output shown: the tally's text of a
// failure with a message adds a note after the test's own output.
class CapturedOutput {
 public:
  CapturedOutput() = default;
  // Takes the bytes over as storage of their own.
  explicit CapturedOutput(std::string bytes)
      : storage_(std::make_shared<const std::string>(std::move(bytes))), size_(storage_->size()) {}
  // The first `size` bytes of `storage`.
  CapturedOutput(std::shared_ptr<const std::string> storage, std::size_t size)
      : storage_(std::move(storage)), size_(size) {}

  std::string_view text() const {
    return storage_ ? std::string_view(*storage_).substr(0, size_) : std::string_view();
  }
  bool empty() const { return size_ == 0; }

 private:
  std::shared_ptr<const std::string> storage_;
  std::size_t size_ = 0;
};

struct TestWithOutput {
  TestCaseInfo info;
  CapturedOutput output;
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

// The interface that every output format implements: the events of one
// listing (1 to 3) or one run (4 to 8), in the order below. A report is made
// for one listing or run and used by it alone, on the main thread only, so
// it needs no lock. Each event may write to the report's Output and answers
// its status: success, or the I/O error of a write. An error ends the
// listing or the run at once: no other event follows, on_discovery_finish
// and on_run_finish neither, and the process ends with status 101.
// ReportTee (report_tee.hpp) gives every event a body for a report that
// keeps a copy beside another, and NullReport (report_testing.hpp) for a
// test's report, so that each writes only the events it cares about.
class ReportSink {
 public:
  virtual ~ReportSink() = default;

  // 1. A listing begins: once, before any entry. May write a heading.
  virtual std::error_code on_discovery_start() = 0;

  // 2. One selected entry of the listing, in selection order: `kind` is
  // "test" or "benchmark"; the descriptor's ignore flag is the one the
  // ignored mode left. May write the entry's line.
  virtual std::error_code on_test_discovered(const TestCaseInfo& info, std::string_view kind) = 0;

  // 3. A listing ends: once, after the last entry, with its counts. May
  // write the totals.
  virtual std::error_code on_discovery_finish(const DiscoveryTally& tally) = 0;

  // 4. A run begins: once, before any test starts, with the number of
  // selected tests and benchmarks and, when the order is shuffled, its seed.
  // May write the run's heading.
  virtual std::error_code on_run_start(std::size_t test_count,
                                       std::optional<std::uint64_t> shuffle_seed) = 0;

  // 5. A test is about to start: once per test, in the order they start,
  // then, under --bench, once per benchmark. The entry kind tells the
  // console reports which names to pad: a benchmark function measured under
  // --bench. May write the start of the test's line, which its on_result
  // ends; nothing when tests run in parallel, whose lines would mix.
  virtual std::error_code on_test_start(const TestCaseInfo& info, RunKind kind) = 0;

  // 6. Only with more than one test thread: a test still runs 60 seconds
  // after it started. At most once per test, between its on_test_start and
  // its on_result. May write a line that says so.
  virtual std::error_code on_timeout(const TestCaseInfo& info) = 0;

  // 7. A test has finished: once per test, in the order they finish, which
  // in parallel need not be the order they started. Its outcome, its
  // execution time when it was measured, its captured output (empty
  // without capture), and the tally, which does not count this result yet:
  // it is updated right after the call. May write the test's result or keep
  // it for the end; a report that keeps the output keeps `output` itself,
  // which shares the storage that the tally keeps.
  virtual std::error_code on_result(const TestCaseInfo& info, RunKind kind,
                                    const CaseOutcome& outcome,
                                    std::optional<std::chrono::nanoseconds> exec_time,
                                    const CapturedOutput& output, const RunTally& tally) = 0;

  // 8. A run ends: once, last, with the final tally. May write what the
  // report kept for the end (the output of failures, the summary, a whole
  // document). Answers an I/O error, or whether the run succeeded: every
  // format answers success exactly when the tally counts no failed test.
  virtual RunVerdict on_run_finish(const RunTally& tally) = 0;
};

}  // namespace runner
