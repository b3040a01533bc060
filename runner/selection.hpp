// Which registered tests a listing or a run covers, and the order in which a
// run starts them: the selection, the benchmark conversion, the shuffle seed
// and the seeded shuffle.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "runner/runner.hpp"
#include "runner/settings.hpp"

namespace runner {

// A selected entry with the id it was given in selection order; the id stays
// with the entry when the list is shuffled.
struct NumberedEntry {
  std::size_t id;
  TestEntry entry;
};

// Filters, skip texts, the should-panic exclusion and the ignored mode, in
// that order. Keeps the relative order of what it keeps; under the Include
// and Only modes the kept entries have `ignore` cleared.
std::vector<TestEntry> select_entries(const RunSettings& settings, std::vector<TestEntry> entries);

// Outside benchmark mode a benchmark function runs once, as a test.
void convert_benchmarks(std::vector<TestEntry>& entries);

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
