// Which registered tests a listing or a run covers, and the order in which a
// run starts them: the selection, the benchmark conversion, the shuffle seed
// and the seeded shuffle.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "runner/run_kind.hpp"
#include "runner/runner.hpp"
#include "runner/settings.hpp"

namespace runner {

// A table entry that a listing or a run covers. The table's own entry is
// never copied or changed: a suite's table can hold hundreds of thousands of
// tests, so a selection costs a pointer and the two things it may decide
// differently from the table.
struct SelectedEntry {
  const TestEntry* entry = nullptr;
  bool ignore = false;           // the ignore flag once the ignored mode is applied
  RunKind kind = RunKind::Test;  // changes when benchmarks are converted

  const TestCaseInfo& info() const { return entry->info; }
};

// A selected entry with the id it was given in selection order; the id stays
// with the entry when the list is shuffled.
struct NumberedEntry {
  std::size_t id;
  SelectedEntry entry;
};

// Filters, skip texts, the should-panic exclusion, the ignored mode and,
// when the settings name one, the shard, in that order. Keeps the relative
// order of what it keeps; under the Include and Only modes the kept entries
// have `ignore` cleared. The result points into `entries`, which must outlive
// it.
std::vector<SelectedEntry> select_entries(const RunSettings& settings,
                                          std::span<const TestEntry> entries);

// Keeps the shard's own entries: the entries are dealt round-robin over the
// shards in name order (bytes; ties in their given order), so that the
// shards of one selection are disjoint and together cover it whatever the
// order of the table. What is kept stays in its given order.
void keep_shard(TestShard shard, std::vector<SelectedEntry>& entries);

// The descriptor that the reports are given for a selected entry, whose
// ignore flag they read: the table's own, or, where the ignored mode
// cleared the flag, a copy made in `adjusted` with the flag cleared.
const TestCaseInfo& reported_info(const SelectedEntry& selected,
                                  std::optional<TestCaseInfo>& adjusted);

// Outside benchmark mode a benchmark function runs once, as a test.
void convert_benchmarks(std::vector<SelectedEntry>& entries);

using WallClock = std::chrono::system_clock::time_point (*)();

// The system's wall clock.
std::chrono::system_clock::time_point wall_clock_now();

// The run's seed: the given seed; else, when shuffling was asked for, the
// wall clock in nanoseconds since 1970 (modulo 2^64); else none. A wall
// clock before 1970 is a fatal stop.
std::optional<std::uint64_t> pick_shuffle_seed(const RunSettings& settings,
                                               WallClock now = &wall_clock_now);

// Nanoseconds from 1970-01-01 00:00:00 UTC to `when`, modulo 2^64; none
// before 1970.
std::optional<std::uint64_t> nanoseconds_since_epoch(std::chrono::system_clock::time_point when);

// Reorders `tests` by a permutation fixed by the seed and the names in their
// current order, so that a printed seed reproduces a run's order.
void shuffle_entries(std::uint64_t seed, std::vector<NumberedEntry>& tests);

}  // namespace runner
