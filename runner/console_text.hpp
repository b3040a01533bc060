// The texts that the pretty and the terse report share: the run start line,
// test labels, listing lines, results blocks and the closing summary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "runner/report.hpp"

namespace runner::console_text {

// "\nrunning 9 tests\n", with " (shuffle seed: N)" before the line feed when
// the run is shuffled.
std::string run_start_line(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed);

// "test <name> ... " or "test <name> - <mode> ... ", the name padded with
// spaces to `pad_to` bytes (0 pads nothing).
std::string test_label(const TestCaseInfo& info, std::size_t pad_to);

// The label's name width for an entry: benchmark functions measured under
// --bench line up their figures, every other name stays as it is.
inline std::size_t label_width(RunKind kind, std::size_t name_width) {
  return kind == RunKind::Benchmark ? name_width : 0;
}

// "<name>: <kind>\n".
std::string discovered_line(const TestCaseInfo& info, std::string_view kind);

// "test <name> has been running for over 60 seconds\n".
std::string timeout_line(const TestCaseInfo& info);

// Writes the block that shows the captured outputs of a list of tests and
// then their names in byte order, both under `title`. Outputs are written
// as they stand (decoded only when they are not valid UTF-8): they can be
// hundreds of MiB.
std::error_code write_results_block(Output& out, std::string_view title,
                                    const std::vector<TestWithOutput>& tests);

// "\ntest result: ok. 9 passed; ...; finished in 2.53s\n\n", the verdict
// word coloured.
std::error_code write_summary(Output& out, const RunTally& tally);

}  // namespace runner::console_text
