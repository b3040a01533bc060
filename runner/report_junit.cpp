// The JUnit document: the declaration when the run starts, the results kept
// until the run finishes, because the suite element that encloses them
// carries the totals.
//
// A result is kept as the testcase fragment it will be written as, made when
// it arrives, but for its captured output: the report keeps a share of the
// output that the tally holds anyway, and escapes it straight into the
// output when the run ends. An escaped copy would be a second copy of every
// output the document shows, up to hundreds of MiB.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "runner/chunk_writer.hpp"
#include "runner/failure_report.hpp"
#include "runner/number_forms.hpp"
#include "runner/report_escaping.hpp"
#include "runner/report_junit.hpp"
#include "runner/text.hpp"

namespace runner {
namespace {

// One result as it will be written: `head`, then, when `system_out` is not
// empty, a system-out element that holds it, then `tail`.
struct Fragment {
  std::string head;
  CapturedOutput system_out;
  std::string tail;
};

struct ShownName {
  std::string class_name;
  std::string test_name;
  // The class name is a fixed word, not taken from the test's name.
  bool fixed_class = false;
};

// A documentation test is named "<where> - <what>". One whose name does not
// split at " - " into exactly two parts is shown like an integration test:
// class name "documentation", test name the whole name.
ShownName documentation_name(const std::string& name) {
  constexpr std::string_view kSeparator = " - ";
  const std::string text = decode_utf8_lossy(name);
  const std::size_t split = text.find(kSeparator);
  if (split == std::string::npos ||
      text.find(kSeparator, split + kSeparator.size()) != std::string::npos) {
    return {"documentation", name, true};
  }
  const std::string_view view = text;
  return {std::string(trim_white_space(view.substr(0, split))),
          std::string(trim_white_space(view.substr(split + kSeparator.size())))};
}

ShownName shown_name(const TestCaseInfo& info) {
  switch (info.test_kind) {
    case TestKind::Unit: {
      // The last separator of a split from the left: "a:::b" is "a" and ":b".
      std::size_t last = std::string::npos;
      for (std::size_t at = info.name.find("::"); at != std::string::npos;
           at = info.name.find("::", at + 2)) {
        last = at;
      }
      if (last == std::string::npos) return {"crate", info.name, true};
      return {info.name.substr(0, last), info.name.substr(last + 2)};
    }
    case TestKind::Integration: return {"integration", info.name, true};
    case TestKind::Documentation: return documentation_name(info.name);
    case TestKind::Unknown: break;
  }
  return {"unknown", info.name, true};
}

ShownName shown_name(const TestCaseInfo& info, const JunitConfig& config) {
  ShownName name = shown_name(info);
  // A program started without a name keeps the fixed one.
  if (config.detail && name.fixed_class && !config.program_name.empty()) {
    name.class_name = config.program_name;
  }
  return name;
}

void append_testcase_start(std::string& out, const ShownName& name, std::string_view class_prefix,
                           std::string_view time) {
  out += "<testcase classname=\"";
  out += class_prefix;
  append_xml_attribute(out, name.class_name);
  out += "\" name=\"";
  append_xml_attribute(out, name.test_name);
  out += "\" time=\"";
  out += time;
  out += '"';
}

// The row's source position, in the form CI servers match against their
// checkout: forward slashes, and no line where the row has none.
void append_position(std::string& out, const TestCaseInfo& info) {
  if (info.source_path.empty()) return;
  std::string path = info.source_path;
  std::replace(path.begin(), path.end(), '\\', '/');
  out += " file=\"";
  append_xml_attribute(out, path);
  out += '"';
  if (info.start_line == 0) return;
  out += " line=\"";
  out += std::to_string(info.start_line);
  out += '"';
}

// The fragment of one result; nothing for an ignored test.
void append_testcase(Fragment& fragment, const TestCaseInfo& info, const CaseOutcome& outcome,
                     std::chrono::nanoseconds duration, const CapturedOutput& output,
                     bool show_output) {
  if (outcome.kind == OutcomeKind::Ignored) return;
  std::string& out = fragment.head;
  const ShownName name = shown_name(info);
  if (outcome.kind == OutcomeKind::Benchmarked) {
    // The time of a benchmark is the sum of its samples in nanoseconds.
    append_testcase_start(out, name, "benchmark::", shortest_decimal(outcome.bench.sum));
    out += " />";
    return;
  }
  append_testcase_start(out, name, "", shortest_decimal(duration_seconds(duration)));
  switch (outcome.kind) {
    case OutcomeKind::Ok:
      if (output.empty() || !show_output) {
        out += "/>";
        return;
      }
      out += '>';
      fragment.system_out = output;
      break;
    case OutcomeKind::TimeLimitExceeded:
      // The output of a test that ran too long is never shown.
      out += "><failure type=\"timeout\"/>";
      break;
    case OutcomeKind::FailedWithMessage:
      out += "><failure message=\"";
      append_xml_attribute(out, outcome.message);
      out += "\" type=\"assert\"/>";
      fragment.system_out = output;
      break;
    case OutcomeKind::Failed:
    case OutcomeKind::Ignored:
    case OutcomeKind::Benchmarked:
      out += "><failure type=\"assert\"/>";
      fragment.system_out = output;
      break;
  }
  fragment.tail = "</testcase>";
}

// What a failed test without a failure report or a message of its own is
// said to have done: it returned a failure, or ended with a status.
constexpr std::string_view kNoMessage = "test failed";

// A failure element that CI servers show: the message's first line as its
// message, the failure report (and the outcome's whole message) as its text.
void append_detailed_failure(std::string& out, const TestCaseInfo& info, const CaseOutcome& outcome,
                             std::string_view output) {
  const std::optional<FoundReport> found = find_failure_report(output, info.name);
  std::string_view message = kNoMessage;
  if (outcome.kind == OutcomeKind::FailedWithMessage) {
    message = outcome.message;
    message = message.substr(0, message.find('\n'));
  } else if (found) {
    message = found->first_line;
  }
  out += "<failure message=\"";
  append_xml_attribute(out, message);
  out += "\" type=\"assert\"";
  std::string text;
  if (found) text = found->report;
  if (outcome.kind == OutcomeKind::FailedWithMessage) {
    text += outcome.message;
    text += '\n';
  }
  if (text.empty()) {
    out += "/>";
    return;
  }
  out += '>';
  append_junit_cdata(out, text);
  out += "</failure>";
}

// The detailed fragment of one result, ignored tests included.
void append_detailed_testcase(Fragment& fragment, const TestCaseInfo& info,
                              const CaseOutcome& outcome, std::chrono::nanoseconds duration,
                              const CapturedOutput& output, const JunitConfig& config) {
  std::string& out = fragment.head;
  const ShownName name = shown_name(info, config);
  if (outcome.kind == OutcomeKind::Benchmarked) {
    append_testcase_start(out, name, "benchmark::", shortest_decimal(outcome.bench.sum));
    append_position(out, info);
    out += " />";
    return;
  }
  append_testcase_start(out, name, "", shortest_decimal(duration_seconds(duration)));
  append_position(out, info);
  switch (outcome.kind) {
    case OutcomeKind::Ok:
      if (output.empty() || !config.show_output) {
        out += "/>";
        return;
      }
      out += '>';
      fragment.system_out = output;
      break;
    case OutcomeKind::Ignored:
      out += "><skipped";
      if (info.ignore_message) {
        out += " message=\"";
        append_xml_attribute(out, *info.ignore_message);
        out += '"';
      }
      out += "/>";
      break;
    case OutcomeKind::TimeLimitExceeded:
      out += "><failure message=\"time limit exceeded\" type=\"timeout\"/>";
      break;
    case OutcomeKind::FailedWithMessage:
    case OutcomeKind::Failed:
    case OutcomeKind::Benchmarked:
      out += '>';
      append_detailed_failure(out, info, outcome, output.text());
      fragment.system_out = output;
      break;
  }
  fragment.tail = "</testcase>";
}

void append_count(std::string& out, std::string_view attribute, std::size_t count) {
  out += ' ';
  out += attribute;
  out += "=\"";
  out += std::to_string(count);
  out += '"';
}

class JunitReport final : public ReportSink {
 public:
  JunitReport(Output& out, const JunitConfig& config) : out_(out), config_(config) {}

  // A listing in this format is written by the pretty report.
  std::error_code on_discovery_start() override { return {}; }
  std::error_code on_test_discovered(const TestCaseInfo&, std::string_view) override { return {}; }
  std::error_code on_discovery_finish(const DiscoveryTally&) override { return {}; }

  std::error_code on_run_start(std::size_t, std::optional<std::uint64_t>) override {
    return out_.write(R"(<?xml version="1.0" encoding="UTF-8"?>)");
  }

  std::error_code on_test_start(const TestCaseInfo&, RunKind) override { return {}; }
  std::error_code on_timeout(const TestCaseInfo&) override { return {}; }

  std::error_code on_result(const TestCaseInfo& info, RunKind, const CaseOutcome& outcome,
                            std::optional<std::chrono::nanoseconds> exec_time,
                            const CapturedOutput& output, const RunTally& /*tally*/) override {
    // The plain document leaves ignored tests out; the detailed one skips them.
    if (outcome.kind == OutcomeKind::Ignored && !config_.detail) return {};
    const std::chrono::nanoseconds duration = exec_time.value_or(std::chrono::nanoseconds{0});
    Fragment fragment;
    if (config_.detail) {
      append_detailed_testcase(fragment, info, outcome, duration, output, config_);
    } else {
      append_testcase(fragment, info, outcome, duration, output, config_.show_output);
    }
    fragments_.push_back(std::move(fragment));
    return {};
  }

  RunVerdict on_run_finish(const RunTally& tally) override {
    const std::error_code error = write_body(tally);
    return {error, !error && tally.failed == 0};
  }

 private:
  std::error_code write_body(const RunTally& tally) {
    // The results are given up as they are written, whatever happens.
    std::vector<Fragment> fragments = std::exchange(fragments_, {});
    std::string head =
        "<testsuites><testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"0\"";
    append_count(head, "failures", tally.failed);
    append_count(head, "tests", tally.total);
    append_count(head, "skipped", tally.ignored);
    head += " >";
    std::string buffer;
    ChunkWriter writer(out_, buffer);
    writer.put(head);
    for (Fragment& fragment : fragments) {
      writer.put(fragment.head);
      if (!fragment.system_out.empty()) {
        writer.put("<system-out>");
        write_junit_cdata(writer, fragment.system_out.text());
        writer.put("</system-out>");
      }
      writer.put(fragment.tail);
      fragment = {};
    }
    writer.put("<system-out/><system-err/></testsuite></testsuites>\n");
    return writer.finish();
  }

  Output& out_;
  const JunitConfig config_;
  std::vector<Fragment> fragments_;
};

}  // namespace

std::unique_ptr<ReportSink> make_junit_report(Output& out, const JunitConfig& config) {
  return std::make_unique<JunitReport>(out, config);
}

}  // namespace runner
