#include "runner/flow.hpp"

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <numeric>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <variant>

#include "runner/console_output.hpp"
#include "runner/cut_short.hpp"
#include "runner/execution.hpp"
#include "runner/exit_status.hpp"
#include "runner/failure_report.hpp"
#include "runner/hook_list.hpp"
#include "runner/io_error.hpp"
#include "runner/log_file.hpp"
#include "runner/number_forms.hpp"
#include "runner/platform/console.hpp"
#include "runner/platform/files.hpp"
#include "runner/platform/signals.hpp"
#include "runner/report_files.hpp"
#include "runner/report_json.hpp"
#include "runner/report_json_copy.hpp"
#include "runner/report_junit.hpp"
#include "runner/report_junit_copy.hpp"
#include "runner/report_pretty.hpp"
#include "runner/report_terse.hpp"
#include "runner/selection.hpp"
#include "runner/standard_streams.hpp"
#include "runner/terminate_hook.hpp"
#include "runner/test_protocol.hpp"

namespace runner {
namespace {

using Clock = std::chrono::steady_clock;

// A listing's report: the chosen format with colour off, name width 0 and
// one thread, writing through `output`, which gathers its lines.
std::unique_ptr<ReportSink> make_listing_report(const RunSettings& settings,
                                                BufferedConsoleOutput& output) {
  switch (settings.format) {
    case ReportFormat::Terse: return make_terse_report(output, TerseConfig{});
    case ReportFormat::Json: return make_json_report(output);
    case ReportFormat::Pretty:
    case ReportFormat::Junit:
      // A junit listing uses pretty: the document only describes runs.
      return make_pretty_report(output, PrettyConfig{});
  }
  fatal_stop("internal error: unknown report format");
}

JsonConfig json_config(const RunSettings& settings) {
  return {settings.show_output, settings.time_settings.has_value()};
}

JunitConfig junit_config(const RunSettings& settings) {
  return {settings.show_output, settings.junit_detail, settings.program_name};
}

OwnedReport make_run_report(const RunSettings& settings, std::size_t width,
                            std::size_t concurrency) {
  const bool multithreaded = concurrency > 1;
  const bool show_output = settings.show_output;
  switch (settings.format) {
    case ReportFormat::Pretty:
      return make_console_report(settings, [&](Output& output) {
        return make_pretty_report(
            output, PrettyConfig{width, multithreaded, settings.time_settings, show_output});
      });
    case ReportFormat::Terse:
      return make_console_report(settings, [&](Output& output) {
        return make_terse_report(output, TerseConfig{width, multithreaded, show_output});
      });
    // The machine formats never colour: they write plain bytes.
    case ReportFormat::Json: {
      OwnedReport report{std::make_unique<PlainConsoleOutput>(), nullptr};
      report.sink = make_json_report(*report.output, json_config(settings));
      return report;
    }
    case ReportFormat::Junit: {
      OwnedReport report{std::make_unique<PlainConsoleOutput>(), nullptr};
      report.sink = make_junit_report(*report.output, junit_config(settings));
      return report;
    }
  }
  fatal_stop("internal error: unknown report format");
}

std::error_code open_log(const RunSettings& settings, std::optional<LogFile>& log) {
  if (!settings.logfile) return {};
  return LogFile::create(*settings.logfile, log);
}

std::string_view kind_text(RunKind kind) { return kind == RunKind::Test ? "test" : "benchmark"; }

// One run's state on the main thread: the report, the tally, the log, and
// the tests' descriptors by id for the reports that come later.
class Run {
 public:
  Run(const RunSettings& settings, ReportSink& report, RunTally& tally, LogFile* log,
      std::chrono::nanoseconds long_running)
      : settings_(settings),
        report_(report),
        tally_(tally),
        log_(log),
        long_running_(long_running),
        case_settings_(case_settings(settings)),
        queue_(std::make_shared<CompletionQueue>()),
        by_id_(tally.total, nullptr) {}

  // The run ends early under --fail-fast when this turns true.
  bool stopped() const { return stopped_; }

  std::error_code run_serial(const std::vector<NumberedEntry>& tests);
  std::error_code run_parallel(const std::vector<NumberedEntry>& tests, std::size_t concurrency);
  std::error_code run_benchmarks(const std::vector<NumberedEntry>& benchmarks);

 private:
  // Announces the test to the report and starts it, both with the ignore
  // flag that the ignored mode gave it; `force_ignore` ignores it whatever
  // the flag says.
  std::error_code start(const NumberedEntry& test, bool force_ignore,
                        std::optional<CaseHandle>& handle);
  std::error_code handle_result(FinishedCase& done);
  void note_fail_fast(const FinishedCase& done);

  const RunSettings& settings_;
  ReportSink& report_;
  RunTally& tally_;
  LogFile* const log_;  // null without --logfile
  const std::chrono::nanoseconds long_running_;
  const CaseSettings case_settings_;
  std::shared_ptr<CompletionQueue> queue_;
  std::vector<const NumberedEntry*> by_id_;  // indexed by test id
  bool stopped_ = false;
};

std::error_code Run::start(const NumberedEntry& test, bool force_ignore,
                           std::optional<CaseHandle>& handle) {
  by_id_[test.id] = &test;
  std::optional<TestCaseInfo> adjusted;
  if (std::error_code error =
          report_.on_test_start(reported_info(test.entry, adjusted), test.entry.kind))
    return error;
  // The table outlives the run and the tests that --fail-fast leaves
  // running: the process ends before it does.
  handle = run_case(*test.entry.entry, test.id, force_ignore || test.entry.ignore, case_settings_,
                    queue_);
  return {};
}

void Run::note_fail_fast(const FinishedCase& done) {
  if (settings_.fail_fast && done.outcome.is_failure()) stopped_ = true;
}

std::error_code Run::run_serial(const std::vector<NumberedEntry>& tests) {
  for (const NumberedEntry& test : tests) {
    std::optional<CaseHandle> handle;
    if (std::error_code error = start(test, !settings_.tests_enabled, handle)) return error;
    FinishedCase done = queue_->pop();
    join_case(std::move(handle), done);
    if (std::error_code error = handle_result(done)) return error;
    note_fail_fast(done);
    if (stopped_) return {};
  }
  return {};
}

std::error_code Run::run_parallel(const std::vector<NumberedEntry>& tests,
                                  std::size_t concurrency) {
  std::unordered_map<std::size_t, std::optional<CaseHandle>> running;
  std::deque<std::pair<std::size_t, Clock::time_point>> deadlines;
  std::size_t next = 0;
  while (next < tests.size() || !running.empty()) {
    while (running.size() < concurrency && next < tests.size()) {
      const NumberedEntry& test = tests[next++];
      std::optional<CaseHandle> handle;
      if (std::error_code error = start(test, !settings_.tests_enabled, handle)) return error;
      running.emplace(test.id, std::move(handle));
      deadlines.emplace_back(test.id, Clock::now() + long_running_);
    }

    std::optional<FinishedCase> done;
    while (!done) {
      done = deadlines.empty() ? std::optional(queue_->pop())
                               : queue_->pop_until(deadlines.front().second);
      const auto now = Clock::now();
      while (!deadlines.empty() && deadlines.front().second <= now) {
        const std::size_t id = deadlines.front().first;
        deadlines.pop_front();
        if (!running.contains(id)) continue;
        std::optional<TestCaseInfo> adjusted;
        if (std::error_code error = report_.on_timeout(reported_info(by_id_[id]->entry, adjusted)))
          return error;
      }
    }

    auto it = running.find(done->id);
    std::optional<CaseHandle> handle = std::move(it->second);
    running.erase(it);
    join_case(std::move(handle), *done);
    if (std::error_code error = handle_result(*done)) return error;
    note_fail_fast(*done);
    // Tests still running are left to run: dropping their handles detaches
    // them, their completions are never taken, and the process ends without
    // waiting for them.
    if (stopped_) return {};
  }
  return {};
}

std::error_code Run::run_benchmarks(const std::vector<NumberedEntry>& benchmarks) {
  for (const NumberedEntry& bench : benchmarks) {
    std::optional<CaseHandle> handle;
    if (std::error_code error = start(bench, false, handle)) return error;
    FinishedCase done = queue_->pop();
    join_case(std::move(handle), done);
    if (std::error_code error = handle_result(done)) return error;
  }
  return {};
}

// The tally keeps the descriptor that the reports were given, and a share of
// the output's storage: captured output can be hundreds of MiB, and copying
// it would double the run's memory.
TestWithOutput kept(const TestCaseInfo& info, std::optional<TestCaseInfo>& adjusted,
                    const std::shared_ptr<const std::string>& storage) {
  CapturedOutput output(storage, storage ? storage->size() : 0);
  if (adjusted) return {std::move(*adjusted), std::move(output)};
  return {info, std::move(output)};
}

// The storage of a test's output, shared by the reports and the tally; none
// for an empty one, which most tests of a large suite have. A failure with
// a message has the note added after the output: the tally's lists show it.
std::shared_ptr<const std::string> output_storage(FinishedCase& done) {
  if (done.outcome.kind == OutcomeKind::FailedWithMessage) {
    done.output += "note: ";
    done.output += done.outcome.message;
  }
  if (done.output.empty()) return nullptr;
  return std::make_shared<const std::string>(std::move(done.output));
}

std::error_code Run::handle_result(FinishedCase& done) {
  const SelectedEntry& selected = by_id_[done.id]->entry;
  std::optional<TestCaseInfo> adjusted;
  const TestCaseInfo& info = reported_info(selected, adjusted);
  if (log_ != nullptr) {
    std::string line = log_result_text(info, done.outcome) + " " + info.name;
    // Times measured for the detailed JUnit document alone are not the log's.
    if (done.exec_time && settings_.time_settings) {
      line += " <" + fixed_seconds(*done.exec_time, 3) + "s>";
    }
    if (std::error_code error = log_->write_line(line)) return error;
  }
  const std::size_t output_size = done.output.size();
  const std::shared_ptr<const std::string> storage = output_storage(done);
  const CapturedOutput output(storage, output_size);
  if (std::error_code error =
          report_.on_result(info, selected.kind, done.outcome, done.exec_time, output, tally_))
    return error;
  switch (done.outcome.kind) {
    case OutcomeKind::Ok:
      ++tally_.passed;
      // Reports read the passed tests only to show their output; keeping a
      // descriptor per passed test otherwise costs more than the rest of
      // the run's bookkeeping for a large suite.
      if (settings_.show_output) tally_.successes.push_back(kept(info, adjusted, storage));
      break;
    case OutcomeKind::Failed:
    case OutcomeKind::FailedWithMessage:
      ++tally_.failed;
      tally_.failures.push_back(kept(info, adjusted, storage));
      break;
    case OutcomeKind::Ignored:
      ++tally_.ignored;
      tally_.ignores.push_back(kept(info, adjusted, storage));
      break;
    case OutcomeKind::Benchmarked: ++tally_.measured; break;
    case OutcomeKind::TimeLimitExceeded:
      ++tally_.failed;
      tally_.time_failures.push_back(kept(info, adjusted, storage));
      break;
  }
  return {};
}

std::size_t concurrency_of(const RunSettings& settings) {
  return settings.test_threads ? *settings.test_threads : default_thread_count();
}

// Writes "error: <text>" and a line feed to standard error.
void write_error_line(const std::string& text) {
  // The process ends with 101 after it whatever happens; a failed write of
  // the line has nowhere else to go.
  (void)platform::write_stderr("error: " + text + "\n");
}

[[noreturn]] void exit_with_error(const std::string& text) {
  write_error_line(text);
  exit_process(kExitFailure);
}

// Reads the build system's test protocol into the settings; an error ends
// the process before anything is listed or run.
TestProtocol follow_test_protocol(RunSettings& settings) {
  std::variant<TestProtocol, ProtocolError> read = read_test_protocol();
  if (const auto* error = std::get_if<ProtocolError>(&read)) exit_with_error(error->text);
  TestProtocol& protocol = std::get<TestProtocol>(read);
  apply_test_protocol(protocol, settings);
  return std::move(protocol);
}

// Reads the runner's report variables into the settings; an error ends the
// process before anything is listed or run.
ReportFiles follow_report_files(const std::vector<std::string>& arguments, RunSettings& settings) {
  std::variant<ReportFiles, ReportFilesError> read = read_report_files();
  if (const auto* error = std::get_if<ReportFilesError>(&read)) exit_with_error(error->text);
  const ReportFiles& files = std::get<ReportFiles>(read);
  apply_report_files(files, arguments.empty() ? std::string_view() : arguments[0], settings);
  return files;
}

// Ends the process for an I/O error of a listing or a run.
[[noreturn]] void exit_with_io_error(std::error_code error) {
  exit_with_error("io error when listing tests: " + io_error_detail(error));
}

void check_entry_kinds(std::span<const TestEntry> entries) {
  for (const TestEntry& entry : entries) {
    const bool test = entry.kind == EntryKind::Test &&
                      (entry.test_fn != nullptr || entry.test_callable != nullptr);
    const bool bench = entry.kind == EntryKind::Bench && entry.bench_fn != nullptr;
    if (!test && !bench) {
      fatal_stop("internal error: the table entry '" + entry.info.name +
                 "' is neither a test function nor a benchmark function");
    }
  }
}

// Refuses a table in which two rows share a name: a filter or a build
// system that asks for one of them by its name would run both.
void refuse_shared_names(std::span<const TestEntry> entries) {
  const std::vector<std::string_view> shared = shared_names(entries);
  if (shared.empty()) return;
  std::string lines;
  for (const std::string_view name : shared) {
    lines += "error: two tests are named ";
    lines += name;
    lines += '\n';
  }
  // The process ends with 101 whatever happens; a failed write of the
  // lines has nowhere else to go.
  (void)platform::write_stderr(lines);
  exit_process(kExitFailure);
}

constinit HookList run_end_hooks;

}  // namespace

void at_run_end(void (*hook)()) { run_end_hooks.add(hook); }

std::vector<std::string_view> shared_names(std::span<const TestEntry> entries) {
  const auto name_of = [&](std::size_t index) -> const std::string& {
    return entries[index].info.name;
  };
  // Tables are written in name order as a rule: one pass over such a table
  // finds every name unique, without sorting or memory.
  const auto out_of_order = std::adjacent_find(entries.begin(), entries.end(),
                                               [](const TestEntry& left, const TestEntry& right) {
                                                 return left.info.name >= right.info.name;
                                               });
  if (out_of_order == entries.end()) return {};

  // Sorted by name, each name's rows keep their table order: the first of
  // a run of equal names is that name's first row.
  std::vector<std::size_t> by_name(entries.size());
  std::iota(by_name.begin(), by_name.end(), std::size_t{0});
  std::stable_sort(by_name.begin(), by_name.end(), [&](std::size_t left, std::size_t right) {
    return name_of(left) < name_of(right);
  });
  std::vector<std::size_t> first_rows;
  for (std::size_t at = 0; at < by_name.size();) {
    std::size_t end = at + 1;
    while (end < by_name.size() && name_of(by_name[end]) == name_of(by_name[at])) ++end;
    if (end - at > 1) first_rows.push_back(by_name[at]);
    at = end;
  }
  std::sort(first_rows.begin(), first_rows.end());
  std::vector<std::string_view> shared;
  shared.reserve(first_rows.size());
  for (const std::size_t row : first_rows) shared.emplace_back(name_of(row));
  return shared;
}

std::size_t name_width(std::span<const TestEntry> entries) {
  std::size_t best_key = 0;
  const TestEntry* widest = nullptr;
  for (const TestEntry& entry : entries) {
    const std::size_t key = entry.kind == EntryKind::Bench ? entry.info.name.size() : 0;
    if (widest == nullptr || key >= best_key) {
      best_key = key;
      widest = &entry;
    }
  }
  return widest == nullptr ? 0 : widest->info.name.size();
}

std::string log_result_text(const TestCaseInfo& info, const CaseOutcome& outcome) {
  switch (outcome.kind) {
    case OutcomeKind::Ok: return "ok";
    case OutcomeKind::Failed: return "failed";
    case OutcomeKind::FailedWithMessage: return "failed: " + outcome.message;
    case OutcomeKind::Ignored:
      return info.ignore_message ? "ignored: " + *info.ignore_message : "ignored";
    case OutcomeKind::Benchmarked: return bench_text(outcome.bench);
    case OutcomeKind::TimeLimitExceeded: return "failed (time limit exceeded)";
  }
  return "failed";
}

namespace {

std::error_code list_entries(const RunSettings& settings, std::span<const TestEntry> entries,
                             ReportSink& sink) {
  std::optional<LogFile> log;
  if (std::error_code error = open_log(settings, log)) return error;
  DiscoveryTally tally;
  if (std::error_code error = sink.on_discovery_start()) return error;
  for (const SelectedEntry& entry : select_entries(settings, entries)) {
    if (entry.kind == RunKind::Test) {
      ++tally.tests;
    } else {
      ++tally.benchmarks;
    }
    if (entry.ignore) ++tally.ignored;
    std::optional<TestCaseInfo> adjusted;
    if (std::error_code error =
            sink.on_test_discovered(reported_info(entry, adjusted), kind_text(entry.kind)))
      return error;
    if (!log) continue;
    const std::string line = std::string(kind_text(entry.kind)) + " " + entry.info().name;
    if (std::error_code error = log->write_line(line)) return error;
  }
  return sink.on_discovery_finish(tally);
}

}  // namespace

std::error_code list_flow(const RunSettings& settings, std::span<const TestEntry> entries) {
  BufferedConsoleOutput output;
  const std::unique_ptr<ReportSink> sink = make_listing_report(settings, output);
  if (std::error_code error = list_entries(settings, entries, *sink)) {
    // What was listed before the error still goes out, as it would have
    // line by line; the first error is the one that counts.
    (void)output.flush();
    return error;
  }
  return output.flush();
}

RunVerdict run_flow(const RunSettings& settings, std::span<const TestEntry> entries,
                    RunDocuments* documents) {
  const OwnedReport report =
      make_run_report(settings, name_width(entries), concurrency_of(settings));
  // Each copy follows the reports before it: the console's comes first.
  ReportSink* sink = report.sink.get();
  std::optional<JsonCopyReport> json;
  std::optional<JunitCopyReport> junit;
  if (documents != nullptr && documents->json) {
    sink = &json.emplace(*sink, json_config(settings));
  }
  if (documents != nullptr && documents->junit) {
    sink = &junit.emplace(*sink, junit_config(settings));
  }
  const RunVerdict verdict = run_flow(settings, entries, *sink, kLongRunning);
  if (json) documents->json = json->take_document();
  if (junit) documents->junit = junit->take_document();
  return verdict;
}

RunVerdict run_flow(const RunSettings& settings, std::span<const TestEntry> entries,
                    ReportSink& report, std::chrono::nanoseconds long_running) {
  const std::size_t concurrency = concurrency_of(settings);
  std::optional<LogFile> log;
  if (std::error_code error = open_log(settings, log)) return {error, false};

  RunTally tally;
  const auto started = Clock::now();

  std::vector<SelectedEntry> selected = select_entries(settings, entries);
  if (!settings.bench_mode) convert_benchmarks(selected);
  std::vector<NumberedEntry> tests;
  std::vector<NumberedEntry> benchmarks;
  tests.reserve(selected.size());
  for (std::size_t id = 0; id < selected.size(); ++id) {
    auto& list = selected[id].kind == RunKind::Benchmark ? benchmarks : tests;
    list.push_back({id, selected[id]});
  }
  tally.filtered_out = entries.size() - selected.size();

  const std::optional<std::uint64_t> seed = pick_shuffle_seed(settings);
  tally.total = selected.size();
  if (std::error_code error = report.on_run_start(tally.total, seed)) return {error, false};
  if (seed) shuffle_entries(*seed, tests);

  Run run(settings, report, tally, log ? &*log : nullptr, long_running);
  std::error_code error =
      concurrency == 1 ? run.run_serial(tests) : run.run_parallel(tests, concurrency);
  if (!error && settings.bench_mode && !run.stopped()) error = run.run_benchmarks(benchmarks);
  if (error) return {error, false};

  tally.exec_time = Clock::now() - started;
  const std::size_t counted = tally.passed + tally.failed + tally.ignored + tally.measured;
  if (!settings.fail_fast && counted != tally.total) {
    fatal_stop("internal error: " + std::to_string(counted) + " results counted for " +
               std::to_string(tally.total) + " tests");
  }
  return report.on_run_finish(tally);
}

void run_test_table(std::span<const TestEntry> table, int argc, char** argv) {
  // A closed standard output stays closed for the report: no file opened
  // later (the log, a test's files) may take its place.
  platform::reserve_standard_descriptors();
  // A closed standard output must come back as a write error, not end the
  // process by a signal.
  platform::ignore_broken_pipe();
  // A run cut short by a signal or an exit still releases what its tests
  // hold outside the process.
  platform::end_by_termination_signals(&run_cut_short_cleanups);
  // Nor does it leave a temporary file beside a file being replaced.
  at_cut_short(&platform::remove_temporary_files);
  refuse_exit_while_tests_run();

  std::vector<std::string> arguments(argv, argv + argc);
  // The table is the suite's constant data and outlives the run: the runner
  // works on it where it stands instead of on a copy, which for a suite of
  // many tests would cost as much memory as the table itself.
  const std::span<const TestEntry> entries = table;
  check_entry_kinds(entries);
  refuse_shared_names(entries);

  ParseOutcome parsed = parse_run_settings(arguments);
  if (std::holds_alternative<HelpShown>(parsed)) return;
  if (const auto* option_error = std::get_if<OptionError>(&parsed)) {
    exit_with_error(option_error->text);
  }
  RunSettings& settings = std::get<RunSettings>(parsed);
  // A listing shows what a run with the same environment would run: the
  // protocol's shard and filter apply to both; its files belong to runs.
  const TestProtocol protocol = follow_test_protocol(settings);
  const ReportFiles files = follow_report_files(arguments, settings);

  if (settings.list) {
    if (std::error_code error = list_flow(settings, entries)) exit_with_io_error(error);
    return;
  }

  auto begun = begin_protocol_run(protocol);
  if (const auto* error = std::get_if<ProtocolError>(&begun)) exit_with_error(error->text);
  const ProtocolMarks& marks = std::get<ProtocolMarks>(begun);
  RunDocuments documents;
  if (files.json_file) documents.json.emplace();
  if (protocol.xml_output_file) documents.junit.emplace();
  std::optional<StandardStreamsRouting> streams;
  if (!settings.no_capture) {
    install_terminate_hook();
    streams.emplace();
  }
  const RunVerdict verdict = run_flow(settings, entries, &documents);
  remove_terminate_hook();
  // Before the run-end hooks, which write to the streams from the main
  // thread, and before the process may end: the streams are the suite's
  // own again.
  streams.reset();
  // An I/O error leaves the documents unfinished: no file is better than
  // half a document.
  std::optional<ReportFilesError> json_error;
  if (!verdict.error && documents.json) json_error = write_json_file(files, *documents.json);
  if (json_error) write_error_line(json_error->text);
  const std::optional<ProtocolError> ended = end_protocol_run(
      protocol, marks, documents.junit && !verdict.error ? &*documents.junit : nullptr);
  if (ended) write_error_line(ended->text);
  if (verdict.error) exit_with_io_error(verdict.error);
  run_end_hooks.call_all();
  if (!verdict.success || json_error || ended) exit_process(kExitFailure);
}

}  // namespace runner
