// The JSON event stream: every operation writes its whole line, line feed
// included, as one unit of the output, so that nothing else written to
// standard output can split a line. A line is built in a chunk of bounded
// size and written in one write; only a line that carries a larger output
// takes several, its output escaped straight into the chunks.
#include <charconv>
#include <cmath>
#include <cstdint>

#include "runner/chunk_writer.hpp"
#include "runner/number_forms.hpp"
#include "runner/report_escaping.hpp"
#include "runner/report_json.hpp"

namespace runner {
namespace {

// Builds one object "{ "key": value, ... }" with the exact spacing of the
// stream, members in the order they are added.
class JsonLine {
 public:
  JsonLine(Output& out, std::string& buffer) : line_(out, buffer) { line_.put("{ "); }

  // Escaped text from any bytes.
  JsonLine& text(std::string_view key, std::string_view bytes) {
    start(key);
    line_.put("\"");
    write_json_text(line_, bytes);
    line_.put("\"");
    return *this;
  }

  // One of the stream's own words, which need no escaping.
  JsonLine& word(std::string_view key, std::string_view word) {
    start(key);
    line_.put("\"");
    line_.put(word);
    line_.put("\"");
    return *this;
  }

  JsonLine& number(std::string_view key, std::uint64_t value) {
    start(key);
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    line_.put(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
    return *this;
  }

  // A floating-point number as the shortest decimal that reads back as the
  // same value. JSON has no form for infinities and NaN: those become null
  // so that the line stays readable.
  JsonLine& decimal(std::string_view key, double value) {
    start(key);
    line_.put(std::isfinite(value) ? shortest_decimal(value) : "null");
    return *this;
  }

  JsonLine& seconds(std::string_view key, std::chrono::nanoseconds duration) {
    return decimal(key, duration_seconds(duration));
  }

  JsonLine& flag(std::string_view key, bool value) {
    start(key);
    line_.put(value ? "true" : "false");
    return *this;
  }

  std::error_code finish() {
    line_.put(" }\n");
    return line_.finish();
  }

 private:
  void start(std::string_view key) {
    if (!first_) line_.put(", ");
    first_ = false;
    line_.put("\"");
    line_.put(key);
    line_.put("\": ");
  }

  ChunkWriter line_;
  bool first_ = true;
};

std::string_view event_word(OutcomeKind kind) {
  switch (kind) {
    case OutcomeKind::Ok: return "ok";
    case OutcomeKind::Ignored: return "ignored";
    case OutcomeKind::Failed:
    case OutcomeKind::FailedWithMessage:
    case OutcomeKind::TimeLimitExceeded:
    case OutcomeKind::Benchmarked:  // written as a bench line, never with an event word
      break;
  }
  return "failed";
}

class JsonReport final : public ReportSink {
 public:
  JsonReport(Output& out, JsonConfig config) : out_(out), config_(config) {}

  std::error_code on_discovery_start() override {
    return write(JsonLine(out_, line_).word("type", "suite").word("event", "discovery"));
  }

  std::error_code on_test_discovered(const TestCaseInfo& info, std::string_view kind) override {
    JsonLine line(out_, line_);
    line.word("type", kind)
        .word("event", "discovered")
        .text("name", info.name)
        .flag("ignore", info.ignore)
        .text("ignore_message", info.ignore_message.value_or(""))
        .text("source_path", info.source_path)
        .number("start_line", info.start_line)
        .number("start_col", info.start_col)
        .number("end_line", info.end_line)
        .number("end_col", info.end_col);
    return write(line);
  }

  std::error_code on_discovery_finish(const DiscoveryTally& tally) override {
    JsonLine line(out_, line_);
    line.word("type", "suite")
        .word("event", "completed")
        .number("tests", tally.tests)
        .number("benchmarks", tally.benchmarks)
        .number("total", tally.tests + tally.benchmarks)
        .number("ignored", tally.ignored);
    return write(line);
  }

  std::error_code on_run_start(std::size_t test_count,
                               std::optional<std::uint64_t> shuffle_seed) override {
    JsonLine line(out_, line_);
    line.word("type", "suite").word("event", "started").number("test_count", test_count);
    if (shuffle_seed) line.number("shuffle_seed", *shuffle_seed);
    return write(line);
  }

  std::error_code on_test_start(const TestCaseInfo& info, RunKind /*kind*/) override {
    return write(JsonLine(out_, line_)
                     .word("type", "test")
                     .word("event", "started")
                     .text("name", info.name));
  }

  std::error_code on_timeout(const TestCaseInfo& info) override {
    return write(JsonLine(out_, line_)
                     .word("type", "test")
                     .word("event", "timeout")
                     .text("name", info.name));
  }

  std::error_code on_result(const TestCaseInfo& info, RunKind /*kind*/, const CaseOutcome& outcome,
                            std::optional<std::chrono::nanoseconds> exec_time,
                            const CapturedOutput& output, const RunTally& /*tally*/) override {
    JsonLine line(out_, line_);
    if (outcome.kind == OutcomeKind::Benchmarked) {
      const BenchFigures& figures = outcome.bench;
      line.word("type", "bench")
          .text("name", info.name)
          .decimal("median", figures.median)
          .decimal("deviation", figures.deviation);
      if (figures.mb_per_second != 0) line.number("mib_per_second", figures.mb_per_second);
      return write(line);
    }
    line.word("type", "test").text("name", info.name).word("event", event_word(outcome.kind));
    if (exec_time && config_.report_times) line.seconds("exec_time", *exec_time);
    if (!output.empty() && (outcome.kind != OutcomeKind::Ok || config_.show_output)) {
      line.text("stdout", output.text());
    }
    if (outcome.kind == OutcomeKind::FailedWithMessage) {
      line.text("message", outcome.message);
    } else if (outcome.kind == OutcomeKind::Ignored && info.ignore_message) {
      line.text("message", *info.ignore_message);
    } else if (outcome.kind == OutcomeKind::TimeLimitExceeded) {
      line.word("reason", "time limit exceeded");
    }
    return write(line);
  }

  RunVerdict on_run_finish(const RunTally& tally) override {
    JsonLine line(out_, line_);
    line.word("type", "suite")
        .word("event", tally.failed > 0 ? "failed" : "ok")
        .number("passed", tally.passed)
        .number("failed", tally.failed)
        .number("ignored", tally.ignored)
        .number("measured", tally.measured)
        .number("filtered_out", tally.filtered_out);
    if (tally.exec_time) line.seconds("exec_time", *tally.exec_time);
    const std::error_code error = write(line);
    return {error, !error && tally.failed == 0};
  }

 private:
  static std::error_code write(JsonLine& line) { return line.finish(); }

  Output& out_;
  const JsonConfig config_;
  // The chunk that lines are built in, kept from line to line: filling
  // memory already in use costs far less than fresh pages.
  std::string line_;
};

}  // namespace

std::unique_ptr<ReportSink> make_json_report(Output& out, JsonConfig config) {
  return std::make_unique<JsonReport>(out, config);
}

}  // namespace runner
