/*
 * Feeds short pieces of console output to the masks and compares the results exactly. Right forms
 * must turn into placeholders, while near misses must come back unchanged, since a mask that is
 * too generous would hide a faulty report from the tests that rely on it.
 */
#include "tests/e2e/masking.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace e2e {
namespace {

struct MaskCase {
  std::string text;
  std::string masked;
};

TEST(Masking, ReplacesOnlyTheVaryingParts) {
  // Run through mask_varying, so a row may mix several parts. In the wrong forms, 0.73 has two
  // decimals where a test's time needs three, and 2.531 has three where the summary needs two.
  const std::vector<MaskCase> cases = {
      {"\nthread 'golden_setup' (4711) panicked at tests/golden_vesk.cpp:69:18:\n",
       "\nthread 'golden_setup' (<id>) panicked at tests/golden_vesk.cpp:<line>:<column>:\n"},
      {"thread '<unnamed>' (1) panicked at runner/x.hpp:1:2:",
       "thread '<unnamed>' (<id>) panicked at runner/x.hpp:<line>:<column>:"},
      {"test slow ... ok <1.106s>\n", "test slow ... ok <time>\n"},
      {"; finished in 12.34s\n\n", "; finished in <time>s\n\n"},
      {"ok pass_plain <0.000s>\n", "ok pass_plain <time>\n"},
      {"did not panic as expected at tests/samples/sample_suite.cpp:173:36",
       "did not panic as expected at tests/samples/sample_suite.cpp:<line>:<column>"},
      // Wrong forms stay, so that a comparison shows them.
      {"ok <0.73s> finished in 2.531s", "ok <0.73s> finished in 2.531s"},
      {"thread 'x' (abc) panicked", "thread 'x' (abc) panicked"},
      {"not a source:12:3 (4711)", "not a source:12:3 (4711)"},
  };
  for (const MaskCase& c : cases) {
    EXPECT_EQ(mask_varying(c.text), c.masked) << c.text;
  }
}

TEST(Masking, BenchmarkFiguresOnlyWhenTheMedianIsAligned) {
  // The 18 places of 123,456,789,012.00 overflow the field and count as aligned because no padding
  // precedes them.
  const std::vector<MaskCase> cases = {
      {"test b ... bench:         311.04 ns/iter (+/- 4,257.88) = 3292 MB/s\n",
       "test b ... bench: <median> ns/iter (+/- <deviation>) = <throughput> MB/s\n"},
      {"bench:           1.33 ns/iter (+/- 0.03)\nbench:   1,234,567.89 ns/iter (+/- 5.50)\n",
       "bench: <median> ns/iter (+/- <deviation>)\nbench: <median> ns/iter (+/- <deviation>)\n"},
      {"bench: 123,456,789,012.00 ns/iter (+/- 0.00)", "bench: <median> ns/iter (+/- <deviation>)"},
      // Thirteen places, and a median with one decimal: left as they are.
      {"bench:          1.33 ns/iter (+/- 0.03)", "bench:          1.33 ns/iter (+/- 0.03)"},
      {"bench:            1.3 ns/iter (+/- 0.03)", "bench:            1.3 ns/iter (+/- 0.03)"},
  };
  for (const MaskCase& c : cases) {
    EXPECT_EQ(mask_bench_figures(c.text), c.masked) << c.text;
  }
}

// All three varying parts stand in one text and each mask is called alone, so one that reached
// into another's part would show here, though not through mask_varying.
TEST(Masking, EachMaskKeepsToItsOwnPart) {
  const std::string text = "thread 't' (7) panicked at a.cpp:1:2:\nok <0.100s>\n";
  EXPECT_EQ(mask_thread_ids(text), "thread 't' (<id>) panicked at a.cpp:1:2:\nok <0.100s>\n");
  EXPECT_EQ(mask_times(text), "thread 't' (7) panicked at a.cpp:1:2:\nok <time>\n");
  EXPECT_EQ(mask_locations(text),
            "thread 't' (7) panicked at a.cpp:<line>:<column>:\nok <0.100s>\n");
}

}  // namespace
}  // namespace e2e
