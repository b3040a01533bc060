/*
 * Checks the selection, sharding, seed choice and shuffle on small tables whose results can be
 * written out by hand. Most tests follow one path: build a table, select or number its entries,
 * run the step under test and compare the names that come out, in order. Selected entries point
 * into their table, so a test that reads them keeps the table in a named variable or a static. The
 * seed tests swap the system clock for functions that return fixed times, one of which counts its
 * calls.
 */
#include "runner/selection.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "runner/suite_names_testing.hpp"

namespace runner {
namespace {

using Names = std::vector<std::string>;
using testing::kSuiteNames;

// A row with no body: selection and shuffling read the descriptor and the kind, and never call the
// test.
TestEntry scenario(const std::string& name) {
  TestEntry entry;
  entry.info.name = name;
  entry.info.test_kind = TestKind::Integration;
  entry.kind = EntryKind::Test;
  return entry;
}

std::vector<TestEntry> scenario_table() {
  std::vector<TestEntry> table;
  table.reserve(kSuiteNames.size());
  for (const std::string& name : kSuiteNames) table.push_back(scenario(name));
  return table;
}

// Keeps the order of the entries, so comparing the result checks order as well as content.
Names names_of(const std::vector<SelectedEntry>& entries) {
  Names names;
  for (const SelectedEntry& entry : entries) names.push_back(entry.info().name);
  return names;
}

Names names_of(const std::vector<NumberedEntry>& tests) {
  Names names;
  for (const NumberedEntry& test : tests) names.push_back(test.entry.info().name);
  return names;
}

// One set of settings and the names that must survive them, in table order.
struct SelectionCase {
  const char* label;
  Names filters;
  Names skip;
  bool exact;
  IgnoredMode ignored_mode;
  bool exclude_should_panic;
  Names expected;
};

TEST(SelectEntries, ScenarioTable) {
  // The pairs of cases differ in one setting where they can: "deliver" finds two names as a
  // substring and none under `exact`. The empty text goes both ways, as a filter it keeps every
  // name and as a skip text it drops every name.
  const SelectionCase cases[] = {
      {"no filter, no skip", {}, {}, false, IgnoredMode::Normal, false, kSuiteNames},
      {"substring filter",
       {"deliver"},
       {},
       false,
       IgnoredMode::Normal,
       false,
       {"golden_deliver", "golden_deliver_no_target"}},
      {"substring under --exact", {"deliver"}, {}, true, IgnoredMode::Normal, false, {}},
      {"whole name under --exact",
       {"golden_deliver"},
       {},
       true,
       IgnoredMode::Normal,
       false,
       {"golden_deliver"}},
      {"two filters",
       {"setup", "stop"},
       {},
       false,
       IgnoredMode::Normal,
       false,
       {"golden_setup", "golden_stop_all", "golden_stop_nonexistent"}},
      {"two filters reversed",
       {"stop", "setup"},
       {},
       false,
       IgnoredMode::Normal,
       false,
       {"golden_setup", "golden_stop_all", "golden_stop_nonexistent"}},
      {"filter and skip",
       {"stop"},
       {"all"},
       false,
       IgnoredMode::Normal,
       false,
       {"golden_stop_nonexistent"}},
      {"skip wins over filter", {"golden_setup"}, {"setup"}, false, IgnoredMode::Normal, false, {}},
      {"skip under --exact", {}, {"all"}, true, IgnoredMode::Normal, false, kSuiteNames},
      {"whole-name skip under --exact",
       {},
       {"golden_stop_all", "golden_setup"},
       true,
       IgnoredMode::Normal,
       false,
       {"golden_cleanup_session_empty", "golden_deliver", "golden_deliver_no_target",
        "golden_list_empty", "golden_session_resume_empty", "golden_stop_nonexistent",
        "golden_unknown_cmd"}},
      {"case matters", {"DELIVER"}, {}, false, IgnoredMode::Normal, false, {}},
      {"empty filter", {""}, {}, false, IgnoredMode::Normal, false, kSuiteNames},
      {"empty skip", {}, {""}, false, IgnoredMode::Normal, false, {}},
      {"--ignored", {}, {}, false, IgnoredMode::Only, false, {}},
      {"--include-ignored", {}, {}, false, IgnoredMode::Include, false, kSuiteNames},
      {"--exclude-should-panic", {}, {}, false, IgnoredMode::Normal, true, kSuiteNames},
  };
  for (const SelectionCase& c : cases) {
    RunSettings settings;
    settings.filters = c.filters;
    settings.skip = c.skip;
    settings.exact = c.exact;
    settings.ignored_mode = c.ignored_mode;
    settings.exclude_should_panic = c.exclude_should_panic;
    // Named rather than passed as a temporary, because the selected entries are read through
    // pointers into it afterwards.
    const std::vector<TestEntry> table = scenario_table();
    const std::vector<SelectedEntry> selected = select_entries(settings, table);
    EXPECT_EQ(names_of(selected), c.expected) << c.label;
    EXPECT_EQ(table.size() - selected.size(), kSuiteNames.size() - c.expected.size()) << c.label;
    // No scenario is marked ignored, so the flag must be false under every mode.
    for (const SelectedEntry& entry : selected) EXPECT_FALSE(entry.ignore) << c.label;
  }
}

// The number filtered out is the table's size less the selection's. Of nine names two contain
// "deliver", which leaves 7; none equals it and none is ignored, so the other two settings filter
// out all 9.
TEST(SelectEntries, FilteredOutCounts) {
  RunSettings deliver;
  deliver.filters = {"deliver"};
  // The temporary table lives to the end of the whole expression, which is long enough since only
  // the size is read.
  EXPECT_EQ(kSuiteNames.size() - select_entries(deliver, scenario_table()).size(), 7u);
  deliver.exact = true;
  EXPECT_EQ(kSuiteNames.size() - select_entries(deliver, scenario_table()).size(), 9u);
  RunSettings only_ignored;
  only_ignored.ignored_mode = IgnoredMode::Only;
  EXPECT_EQ(kSuiteNames.size() - select_entries(only_ignored, scenario_table()).size(), 9u);
}

// A small table with ignored tests, should-panic tests and a benchmark.
std::vector<TestEntry> mixed_table() {
  std::vector<TestEntry> table;
  TestEntry plain = scenario("plain");
  TestEntry ignored = scenario("ignored_with_message");
  ignored.info.ignore = true;
  ignored.info.ignore_message = "too slow";
  TestEntry panics = scenario("panics");
  panics.info.should_panic.kind = ShouldPanicKind::Yes;
  TestEntry ignored_panics = scenario("ignored_panics_with_text");
  ignored_panics.info.ignore = true;
  // Carries both marks, so it shows whether the should-panic exclusion still applies when only
  // ignored tests are asked for.
  ignored_panics.info.should_panic = {ShouldPanicKind::YesWithText, "boom"};
  TestEntry bench = scenario("bench");
  bench.kind = EntryKind::Bench;
  // Not in name order, and tests below address rows by their position here: 0 is "plain" and 1 is
  // "ignored_with_message".
  return {plain, ignored, panics, ignored_panics, bench};
}

// The two things a mode can change in the outcome: whether a row is there, and its ignore flag.
struct Selected {
  std::string name;
  bool ignore;
};

struct MixedCase {
  const char* label;
  IgnoredMode ignored_mode;
  bool exclude_should_panic;
  std::vector<Selected> expected;
};

TEST(SelectEntries, IgnoredModesAndShouldPanicExclusion) {
  // Each case runs over the same five rows. Normal copies the flags, Include clears them, and Only
  // keeps the two ignored rows and clears theirs; adding the exclusion to Only leaves just one.
  const MixedCase cases[] = {
      {"normal keeps the ignore flags",
       IgnoredMode::Normal,
       false,
       {{"plain", false},
        {"ignored_with_message", true},
        {"panics", false},
        {"ignored_panics_with_text", true},
        {"bench", false}}},
      {"include clears them",
       IgnoredMode::Include,
       false,
       {{"plain", false},
        {"ignored_with_message", false},
        {"panics", false},
        {"ignored_panics_with_text", false},
        {"bench", false}}},
      {"only keeps the ignored and clears them",
       IgnoredMode::Only,
       false,
       {{"ignored_with_message", false}, {"ignored_panics_with_text", false}}},
      {"should-panic excluded",
       IgnoredMode::Normal,
       true,
       {{"plain", false}, {"ignored_with_message", true}, {"bench", false}}},
      {"should-panic excluded before only",
       IgnoredMode::Only,
       true,
       {{"ignored_with_message", false}}},
  };
  for (const MixedCase& c : cases) {
    RunSettings settings;
    settings.ignored_mode = c.ignored_mode;
    settings.exclude_should_panic = c.exclude_should_panic;
    const std::vector<TestEntry> table = mixed_table();
    const std::vector<SelectedEntry> selected = select_entries(settings, table);
    // Stops the test on a difference, since the loop below indexes both lists by the same number.
    ASSERT_EQ(selected.size(), c.expected.size()) << c.label;
    for (std::size_t i = 0; i < selected.size(); ++i) {
      EXPECT_EQ(selected[i].info().name, c.expected[i].name) << c.label;
      EXPECT_EQ(selected[i].ignore, c.expected[i].ignore) << c.label << ": " << c.expected[i].name;
    }
  }
}

TEST(SelectEntries, KeepsEverythingButTheIgnoreFlag) {
  RunSettings settings;
  settings.ignored_mode = IgnoredMode::Only;
  const std::vector<TestEntry> table = mixed_table();
  const std::vector<SelectedEntry> selected = select_entries(settings, table);
  // The two ignored rows in table order: first the one with a reason, then the one that should
  // panic with a text.
  ASSERT_EQ(selected.size(), 2u);
  EXPECT_EQ(selected[0].info().ignore_message, "too slow");
  // This row is ignored without a reason, and the selection must not make one up or carry over its
  // neighbour's.
  EXPECT_EQ(selected[1].info().ignore_message, std::nullopt);
  EXPECT_EQ(selected[1].info().should_panic.kind, ShouldPanicKind::YesWithText);
  EXPECT_EQ(selected[1].info().should_panic.text, "boom");
  EXPECT_EQ(selected[1].info().test_kind, TestKind::Integration);
  // The table itself is left as it was.
  EXPECT_TRUE(table[1].info.ignore);
  // Compares addresses: the selection refers to the table's own row and has not copied it.
  EXPECT_EQ(selected[0].entry, &table[1]);
}

// Conversion changes the kind in the selection only. It must leave an ordinary test, the names and
// their order, and the table itself as they were.
TEST(ConvertBenchmarks, TurnsOnlyBenchmarkFunctionsIntoTests) {
  std::vector<TestEntry> table = {scenario("test"), scenario("bench"), scenario("bench_too")};
  table[1].kind = EntryKind::Bench;
  table[2].kind = EntryKind::Bench;
  // Default settings drop none of these rows, so positions in `entries` and in `table` agree.
  std::vector<SelectedEntry> entries = select_entries(RunSettings{}, table);
  convert_benchmarks(entries);
  EXPECT_EQ(entries[0].kind, RunKind::Test);
  EXPECT_EQ(entries[1].kind, RunKind::BenchmarkAsTest);
  EXPECT_EQ(entries[2].kind, RunKind::BenchmarkAsTest);
  EXPECT_EQ(names_of(entries), (Names{"test", "bench", "bench_too"}));
  EXPECT_EQ(table[1].kind, EntryKind::Bench);
}

// ---- shards ----

// The names of every shard of `total`, selected from `table` with `base`.
std::vector<Names> shards_of(const std::vector<TestEntry>& table, std::size_t total,
                             const RunSettings& base = RunSettings{}) {
  std::vector<Names> shards;
  for (std::size_t index = 0; index < total; ++index) {
    // Starts each shard from the same base, so that its filters apply alike to every shard and
    // only the index differs.
    RunSettings settings = base;
    settings.shard = TestShard{index, total};
    shards.push_back(names_of(select_entries(settings, table)));
  }
  return shards;
}

// Spells out the shards in full. With four of them, the first takes the names ranked 0, 4 and 8,
// the second 1 and 5, the third 2 and 6, the fourth 3 and 7.
TEST(KeepShard, DealsTheScenariosRoundRobinInNameOrder) {
  struct ShardCase {
    std::size_t total;
    std::vector<Names> shards;
  };
  // One shard is the whole selection. Eleven shards for nine names leave the last two empty, which
  // is a valid result and not an error.
  const ShardCase cases[] = {
      {1, {kSuiteNames}},
      {2,
       {{"golden_cleanup_session_empty", "golden_deliver_no_target", "golden_session_resume_empty",
         "golden_stop_all", "golden_unknown_cmd"},
        {"golden_deliver", "golden_list_empty", "golden_setup", "golden_stop_nonexistent"}}},
      {3,
       {{"golden_cleanup_session_empty", "golden_list_empty", "golden_stop_all"},
        {"golden_deliver", "golden_session_resume_empty", "golden_stop_nonexistent"},
        {"golden_deliver_no_target", "golden_setup", "golden_unknown_cmd"}}},
      {4,
       {{"golden_cleanup_session_empty", "golden_session_resume_empty", "golden_unknown_cmd"},
        {"golden_deliver", "golden_setup"},
        {"golden_deliver_no_target", "golden_stop_all"},
        {"golden_list_empty", "golden_stop_nonexistent"}}},
      {9,
       {{"golden_cleanup_session_empty"},
        {"golden_deliver"},
        {"golden_deliver_no_target"},
        {"golden_list_empty"},
        {"golden_session_resume_empty"},
        {"golden_setup"},
        {"golden_stop_all"},
        {"golden_stop_nonexistent"},
        {"golden_unknown_cmd"}}},
      {11,
       {{"golden_cleanup_session_empty"},
        {"golden_deliver"},
        {"golden_deliver_no_target"},
        {"golden_list_empty"},
        {"golden_session_resume_empty"},
        {"golden_setup"},
        {"golden_stop_all"},
        {"golden_stop_nonexistent"},
        {"golden_unknown_cmd"},
        {},
        {}}},
  };
  for (const ShardCase& c : cases) {
    EXPECT_EQ(shards_of(scenario_table(), c.total), c.shards) << c.total << " shards";
  }
}

// Every shard count up to one past the table's size, on a table that is
// not in name order: the shards are disjoint, cover the selection, keep its
// order, and differ in size by one at most.
TEST(KeepShard, ShardsPartitionTheSelectionWhateverTheTableOrder) {
  std::vector<TestEntry> table;
  // Mixes upper and lower case with a two-byte UTF-8 letter, whose first byte is above every ASCII
  // letter when compared unsigned.
  for (const char* name : {"m", "b", "z", "a", "\xC3\xA9", "B", "y", "c", "x", "n", "d", "Z"}) {
    table.push_back(scenario(name));
  }
  // A benchmark and an ignored row take part too: neither the kind nor the flag may affect how
  // rows are dealt.
  table[4].kind = EntryKind::Bench;
  table[5].info.ignore = true;
  // Skipping "x" takes the twelve rows down to eleven, which shows that the shards divide the
  // filtered selection.
  RunSettings without_x;
  without_x.skip = {"x"};
  const Names selection = names_of(select_entries(without_x, table));
  ASSERT_EQ(selection.size(), 11u);
  // Runs to 12 shards for 11 names, so the last round has an empty shard.
  for (std::size_t total = 1; total <= selection.size() + 1; ++total) {
    const std::vector<Names> shards = shards_of(table, total, without_x);
    Names all;
    // Both start at the opposite extreme, so the first shard sets them.
    std::size_t smallest = selection.size();
    std::size_t largest = 0;
    for (const Names& shard : shards) {
      // In selection order: the positions of its names only grow.
      auto at = selection.begin();
      for (const std::string& name : shard) {
        // Each search starts where the last one ended, so a name that stands earlier in the
        // selection is not found. The search does not step past a match; a name dealt twice shows
        // up in the sorted comparison below instead.
        at = std::find(at, selection.end(), name);
        ASSERT_NE(at, selection.end()) << name << " out of order in " << total << " shards";
      }
      all.insert(all.end(), shard.begin(), shard.end());
      smallest = std::min(smallest, shard.size());
      largest = std::max(largest, shard.size());
    }
    // Sorted, the joined shards must equal the sorted selection: a lost name would be missing, and
    // a name in two shards would make the list longer.
    std::sort(all.begin(), all.end());
    Names sorted_selection = selection;
    std::sort(sorted_selection.begin(), sorted_selection.end());
    EXPECT_EQ(all, sorted_selection) << total << " shards: disjoint and complete";
    EXPECT_LE(largest - smallest, 1u) << total << " shards";
  }
  // Dealt in byte order, upper case before lower and UTF-8 last, wherever
  // the table has them.
  EXPECT_EQ(
      shards_of(table, 5, without_x),
      (std::vector<Names>{{"\xC3\xA9", "B", "d"}, {"m", "Z"}, {"a", "n"}, {"b", "y"}, {"z", "c"}}));
}

TEST(KeepShard, KeepsTheIgnoreFlagAndKindOfWhatItKeeps) {
  const std::vector<TestEntry> table = mixed_table();
  RunSettings settings;
  settings.shard = TestShard{0, 2};
  // In name order: bench, ignored_panics_with_text, ignored_with_message,
  // panics, plain; the first shard takes the first, third and fifth.
  const std::vector<SelectedEntry> selected = select_entries(settings, table);
  ASSERT_EQ(names_of(selected), (Names{"plain", "ignored_with_message", "bench"}));
  // The mode is Normal, so the flag is kept; the benchmark is still one because convert_benchmarks
  // has not run.
  EXPECT_TRUE(selected[1].ignore);
  EXPECT_EQ(selected[2].kind, RunKind::Benchmark);
  // Sharding moves pointers about, and this one still refers to the table's own row.
  EXPECT_EQ(selected[0].entry, &table[0]);
}

using std::chrono::system_clock;

// The cast drops what the system clock cannot hold: on a clock that ticks in microseconds the 5 ns
// vanish. Tests therefore compute what they expect from this time point and do not write
// 1000000005.
system_clock::time_point epoch_plus_a_second_and_5ns() {
  return system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(
      std::chrono::seconds(1) + std::chrono::nanoseconds(5)));
}

// A single tick before the epoch, the closest time that must be turned down whatever the clock's
// resolution.
system_clock::time_point before_1970() {
  return system_clock::time_point() - system_clock::duration(1);
}

// A global, because WallClock is a plain function pointer and a lambda that captures a counter
// would not convert to one. Each test that counts sets it back to 0 first.
int clock_reads = 0;
system_clock::time_point counting_clock() {
  ++clock_reads;
  return epoch_plus_a_second_and_5ns();
}

// A given seed is returned with `shuffle` off as well as on, without a look at the clock.
TEST(PickShuffleSeed, GivenSeedWinsAndTurnsShufflingOn) {
  RunSettings settings;
  settings.shuffle_seed = 7;
  clock_reads = 0;
  EXPECT_EQ(pick_shuffle_seed(settings, &counting_clock), 7u);
  settings.shuffle = true;
  EXPECT_EQ(pick_shuffle_seed(settings, &counting_clock), 7u);
  // Zero is a seed like any other and must not be taken for "no seed given".
  settings.shuffle_seed = 0;
  EXPECT_EQ(pick_shuffle_seed(settings, &counting_clock), 0u);
  EXPECT_EQ(clock_reads, 0);
}

TEST(PickShuffleSeed, ShuffleAloneTakesTheClock) {
  RunSettings settings;
  settings.shuffle = true;
  clock_reads = 0;
  // Worked out from the same time point with the standard casts, so it holds for any clock
  // resolution.
  const std::uint64_t expected =
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     epoch_plus_a_second_and_5ns().time_since_epoch())
                                     .count());
  EXPECT_EQ(pick_shuffle_seed(settings, &counting_clock), expected);
  // Exactly one read: the seed comes from a single moment.
  EXPECT_EQ(clock_reads, 1);
}

// None tells the caller not to shuffle, and the clock is left alone.
TEST(PickShuffleSeed, NoShuffleNoSeed) {
  clock_reads = 0;
  EXPECT_EQ(pick_shuffle_seed(RunSettings{}, &counting_clock), std::nullopt);
  EXPECT_EQ(clock_reads, 0);
}

TEST(PickShuffleSeed, ClockBefore1970IsFatal) {
  RunSettings settings;
  settings.shuffle = true;
  // In this style GoogleTest starts the test program afresh for the child process instead of going
  // on from a fork, which matters if other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Checks both the exit status, 101, and that the message stands on the line after the "panicked
  // at" one on standard error.
  EXPECT_EXIT(pick_shuffle_seed(settings, &before_1970), ::testing::ExitedWithCode(101),
              "panicked at .*\nFailed to get system time");
}

TEST(NanosecondsSinceEpoch, CountsFrom1970) {
  // The epoch itself counts as 0 and not as none; only earlier times are refused.
  EXPECT_EQ(nanoseconds_since_epoch(system_clock::time_point()), 0u);
  EXPECT_EQ(nanoseconds_since_epoch(before_1970()), std::nullopt);
  const system_clock::time_point later = epoch_plus_a_second_and_5ns();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(later.time_since_epoch());
  EXPECT_EQ(nanoseconds_since_epoch(later), static_cast<std::uint64_t>(ns.count()));
  // Guards the comparison above: the whole second must still be there, so the two sides cannot
  // agree on a value near zero.
  EXPECT_GE(ns.count(), 1'000'000'000);
}

// Numbers the entries of `table` in order; the result points into it.
std::vector<NumberedEntry> numbered(const std::vector<TestEntry>& table) {
  // The size before each push serves as the id, so ids run 0, 1, 2 and equal the position in
  // `table`.
  std::vector<NumberedEntry> tests;
  tests.reserve(table.size());
  for (const TestEntry& entry : table)
    tests.push_back({tests.size(), {&entry, false, RunKind::Test}});
  return tests;
}

std::vector<NumberedEntry> numbered_scenarios() {
  // Static because the numbered entries point into it after the function has returned; a local
  // table would leave them dangling.
  static const std::vector<TestEntry> table = scenario_table();
  return numbered(table);
}

// Pins the exact order for one seed. Any change to what is hashed, to how the numbers are chained
// or to how a swap partner is picked shows up here, and would also change the orders that seeds
// gave users before.
TEST(ShuffleEntries, SeedOneOrder) {
  std::vector<NumberedEntry> tests = numbered_scenarios();
  shuffle_entries(1, tests);
  EXPECT_EQ(names_of(tests),
            (Names{"golden_setup", "golden_session_resume_empty", "golden_stop_all",
                   "golden_list_empty", "golden_deliver", "golden_cleanup_session_empty",
                   "golden_unknown_cmd", "golden_stop_nonexistent", "golden_deliver_no_target"}));
}

// Seed 0 shuffles too; it does not mean "leave the order as it is".
TEST(ShuffleEntries, SeedZeroOrder) {
  std::vector<NumberedEntry> tests = numbered_scenarios();
  shuffle_entries(0, tests);
  EXPECT_EQ(names_of(tests), (Names{"golden_deliver", "golden_deliver_no_target",
                                    "golden_list_empty", "golden_setup", "golden_unknown_cmd",
                                    "golden_stop_nonexistent", "golden_session_resume_empty",
                                    "golden_stop_all", "golden_cleanup_session_empty"}));
}

TEST(ShuffleEntries, SameSeedSameOrder) {
  // Takes in both ends of the 64-bit range.
  for (std::uint64_t seed : {0ULL, 1ULL, 42ULL, 0xFFFFFFFFFFFFFFFFULL}) {
    std::vector<NumberedEntry> first = numbered_scenarios();
    // A second fresh list, not the first one shuffled again: the shuffle works in place and hashes
    // the current order, so a repeat would start from other input.
    std::vector<NumberedEntry> second = numbered_scenarios();
    shuffle_entries(seed, first);
    shuffle_entries(seed, second);
    EXPECT_EQ(names_of(first), names_of(second)) << "seed " << seed;
  }
}

TEST(ShuffleEntries, IdsTravelWithTheirEntries) {
  std::vector<NumberedEntry> tests = numbered_scenarios();
  shuffle_entries(1, tests);
  for (const NumberedEntry& test : tests) {
    // Guards the index into kSuiteNames on the next line.
    ASSERT_LT(test.id, kSuiteNames.size());
    EXPECT_EQ(test.entry.info().name, kSuiteNames[test.id]);
  }
}

TEST(ShuffleEntries, IsAPermutationOfALongList) {
  std::vector<TestEntry> table;
  // The table is complete before it is numbered, because growing it later could move its rows away
  // from the pointers.
  for (std::size_t i = 0; i < 1000; ++i) table.push_back(scenario("case_" + std::to_string(i)));
  std::vector<NumberedEntry> tests = numbered(table);
  shuffle_entries(3, tests);
  std::vector<std::size_t> ids;
  std::size_t in_place = 0;
  for (std::size_t i = 0; i < tests.size(); ++i) {
    // The id was the position in the table, so it still tells which name belongs to it after the
    // swaps.
    EXPECT_EQ(tests[i].entry.info().name, "case_" + std::to_string(tests[i].id));
    ids.push_back(tests[i].id);
    if (tests[i].id == i) ++in_place;
  }
  // After sorting, the ids must read 0 to 999: a gap or a repeat would mean that a swap lost or
  // doubled an entry.
  std::sort(ids.begin(), ids.end());
  for (std::size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(ids[i], i);
  // A uniform shuffle leaves about one entry in place; a broken one, many.
  EXPECT_LT(in_place, 20u);
}

TEST(ShuffleEntries, OneEntryIsNeverMoved) {
  for (std::uint64_t seed : {0ULL, 1ULL, 99ULL}) {
    const TestEntry entry = scenario("golden_setup");
    // Starts with id 5 rather than 0, which would show if the shuffle numbered entries by
    // position.
    std::vector<NumberedEntry> tests = {{5, {&entry, false, RunKind::Test}}};
    // With one entry the only draw is taken modulo 1, which is 0 for any seed, so the entry is its
    // own partner.
    shuffle_entries(seed, tests);
    ASSERT_EQ(tests.size(), 1u);
    EXPECT_EQ(tests[0].id, 5u);
    EXPECT_EQ(tests[0].entry.info().name, "golden_setup");
  }
}

// The empty list returns before any hashing or drawing.
TEST(ShuffleEntries, EmptyListIsLeftAlone) {
  std::vector<NumberedEntry> tests;
  shuffle_entries(1, tests);
  EXPECT_TRUE(tests.empty());
}

}  // namespace
}  // namespace runner
