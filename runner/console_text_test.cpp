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

// Output put together the way a test prints it, piece by piece: whether a
// byte that is not ASCII came in any piece decides whether the block checks
// it, so each must be shown exactly as a whole-text decoding shows it.
TEST(ResultsBlock, OutputPrintedInPiecesIsShownAsItsDecoding) {
  const std::string large_plain(std::size_t{5} << 20, 'p');
  struct Case {
    const char* what;
    std::vector<std::string> printed;
    std::string owned;  // a failure report appended last, taken over when it can be
  };
  const Case cases[] = {
      {"ASCII lines", {"one\n", "two\n"}, ""},
      {"a byte that is not UTF-8 in a later line", {"plain\n", "\xFF\n"}, ""},
      {"a character cut between two prints", {"caf\xC3", "\xA9\n"}, ""},
      {"an invalid byte after the output moved into its pages", {large_plain, "\xC0"}, ""},
      {"a report with an invalid byte taken over", {}, "report \xFE\n"},
      {"a report with an invalid byte behind printed lines", {"printed\n"}, "report \xFE\n"},
  };
  for (const Case& c : cases) {
    CapturedBytes output;
    std::string whole;
    for (const std::string& piece : c.printed) {
      output.append(piece);
      whole += piece;
    }
    output.append_owned(c.owned);
    whole += c.owned;
    std::vector<TestWithOutput> tests;
    tests.push_back({test_info("t"), CapturedOutput(std::move(output))});
    RecordingOutput out;
    ASSERT_FALSE(console_text::write_results_block(out, "successes", tests)) << c.what;
    const std::string expected = "\nsuccesses:\n\n---- t stdout ----\n" + decode_utf8_lossy(whole) +
                                 "\n\nsuccesses:\n    t\n";
    EXPECT_TRUE(same_bytes(out.all(), expected)) << c.what;
  }
}

}  // namespace
}  // namespace runner
