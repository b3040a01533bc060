#include "runner/console_text.hpp"

#include <algorithm>

#include "runner/chunk_writer.hpp"
#include "runner/number_forms.hpp"
#include "runner/report_escaping.hpp"
#include "runner/text.hpp"

namespace runner::console_text {
namespace {

// An ignored test never shows a mode: it does not run, so the mode says
// nothing about it.
std::string_view test_mode(const TestCaseInfo& info) {
  if (info.ignore) return {};
  if (info.should_panic.kind != ShouldPanicKind::No) return "should panic";
  if (info.compile_fail) return "compile fail";
  if (info.compile_only) return "compile";
  return {};
}

// Captured output as it stands, in chunks that are written while they are
// still cached: one write of hundreds of MiB into a file costs several times
// what the same bytes cost a chunk at a time. Valid runs are written from
// where they lie; only a byte that is not UTF-8 is replaced.
std::error_code write_decoded(Output& out, std::string_view bytes, std::string& chunk) {
  ChunkWriter writer(out, chunk);
  write_utf8_lossy(writer, bytes);
  return writer.finish();
}

}  // namespace

std::string run_start_line(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) {
  std::string line = "\nrunning " + std::to_string(test_count);
  line += test_count == 1 ? " test" : " tests";
  if (shuffle_seed) line += " (shuffle seed: " + std::to_string(*shuffle_seed) + ")";
  line += '\n';
  return line;
}

std::string test_label(const TestCaseInfo& info, std::size_t pad_to) {
  std::string label = "test " + info.name;
  if (info.name.size() < pad_to) label.append(pad_to - info.name.size(), ' ');
  const std::string_view mode = test_mode(info);
  if (!mode.empty()) {
    label += " - ";
    label += mode;
  }
  label += " ... ";
  return label;
}

std::string discovered_line(const TestCaseInfo& info, std::string_view kind) {
  std::string line = info.name + ": ";
  line += kind;
  line += '\n';
  return line;
}

std::string timeout_line(const TestCaseInfo& info) {
  return "test " + info.name + " has been running for over 60 seconds\n";
}

std::error_code write_results_block(Output& out, std::string_view title,
                                    const std::vector<TestWithOutput>& tests) {
  std::string heading = "\n";
  heading += title;
  heading += ":\n";
  if (auto error = out.write(heading)) return error;

  bool first_output = true;
  std::string chunk;
  for (const TestWithOutput& test : tests) {
    if (test.output.empty()) continue;
    std::string header = first_output ? "\n" : "";
    first_output = false;
    header += "---- " + test.info.name + " stdout ----\n";
    if (auto error = out.write(header)) return error;
    if (auto error = write_decoded(out, test.output.text(), chunk)) return error;
    if (auto error = out.write("\n")) return error;
  }

  std::vector<std::string_view> names;
  names.reserve(tests.size());
  for (const TestWithOutput& test : tests) names.emplace_back(test.info.name);
  // string_view compares through char_traits<char>, which orders bytes as
  // unsigned values: a byte-wise order whatever the sign of char.
  std::sort(names.begin(), names.end());

  std::string listing = heading;
  for (const std::string_view name : names) {
    listing += "    ";
    listing += name;
    listing += '\n';
  }
  return out.write(listing);
}

std::error_code write_summary(Output& out, const RunTally& tally) {
  if (auto error = out.write("\ntest result: ")) return error;
  const std::error_code verdict = tally.failed == 0 ? out.write_colored("ok", Color::Green)
                                                    : out.write_colored("FAILED", Color::Red);
  if (verdict) return verdict;
  std::string counts = ". " + std::to_string(tally.passed) + " passed; " +
                       std::to_string(tally.failed) + " failed; " + std::to_string(tally.ignored) +
                       " ignored; " + std::to_string(tally.measured) + " measured; " +
                       std::to_string(tally.filtered_out) + " filtered out";
  if (tally.exec_time) counts += "; finished in " + fixed_seconds(*tally.exec_time, 2) + "s";
  counts += "\n\n";
  return out.write(counts);
}

}  // namespace runner::console_text
