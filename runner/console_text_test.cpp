#include "runner/console_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/machine_reports_testing.hpp"
#include "runner/text.hpp"

namespace runner {
namespace {

using report_testing::RecordingOutput;
using report_testing::same_bytes;
using report_testing::test_info;

// An output of several chunks with bytes that are not UTF-8, and
// characters cut by no boundary, at offsets that fall on both sides of the
// chunks' boundaries.
std::string large_mixed_output() {
  const std::string pieces[] = {"plain line\n", "caf\xC3\xA9 ",       "\xFF", "\xE2\x82\xAC",
                                "\xE2\x82",     "\xF0\x9F\x98\x80\n", "\xC0"};
  std::string output;
  for (std::size_t i = 0; output.size() < (std::size_t{3} << 20); ++i) {
    output += pieces[i % std::size(pieces)];
    output.append(i % 97, 'x');
  }
  return output;
}

TEST(ResultsBlock, LargeOutputIsShownWhole) {
  const std::string output = large_mixed_output();
  std::vector<TestWithOutput> tests = {{test_info("big"), CapturedOutput(output)},
                                       {test_info("empty"), CapturedOutput()}};
  RecordingOutput out;
  ASSERT_FALSE(console_text::write_results_block(out, "failures", tests));
  const std::string expected = "\nfailures:\n\n---- big stdout ----\n" + decode_utf8_lossy(output) +
                               "\n\nfailures:\n    big\n    empty\n";
  EXPECT_TRUE(same_bytes(out.all(), expected));
}

}  // namespace
}  // namespace runner
