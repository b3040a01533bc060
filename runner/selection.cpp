/*
 * Turns a suite's table into the list a run works through. Each table entry passes the filters or
 * is dropped, what remains may be cut down to one shard, and the result refers back to the table
 * by pointer. Separate steps then turn benchmarks into tests, choose a seed and shuffle the
 * numbered list in place. The shuffle hashes the names in the order it finds them, so the same
 * seed repeats an order only for the same selection in the same starting order.
 */
#include "runner/selection.hpp"

#include <algorithm>
#include <numeric>
#include <ratio>
#include <string>
#include <string_view>
#include <utility>

#include "runner/failure_report.hpp"
#include "runner/siphash.hpp"

namespace runner {
namespace {

// An empty text is found in every name, but under `exact` it equals only an empty name.
bool text_matches(std::string_view name, std::string_view text, bool exact) {
  return exact ? name == text : name.find(text) != std::string_view::npos;
}

// False for an empty list: right for skip texts, while the caller must treat an empty filter list
// as "keep all" itself.
bool any_matches(std::string_view name, const std::vector<std::string>& texts, bool exact) {
  for (const std::string& text : texts) {
    if (text_matches(name, text, exact)) return true;
  }
  return false;
}

// Each test can only drop the entry, so a skip text beats a filter that matches the same name.
bool keeps(const RunSettings& settings, const TestEntry& entry) {
  const std::string& name = entry.info.name;
  if (!settings.filters.empty() && !any_matches(name, settings.filters, settings.exact)) {
    return false;
  }
  if (any_matches(name, settings.skip, settings.exact)) return false;
  if (settings.exclude_should_panic && entry.info.should_panic.kind != ShouldPanicKind::No) {
    return false;
  }
  if (settings.ignored_mode == IgnoredMode::Only && !entry.info.ignore) return false;
  return true;
}

// The byte 0xFF never occurs in UTF-8, so it ends each name unambiguously.
std::uint64_t name_hash(const std::vector<NumberedEntry>& tests) {
  SipHasher13 hasher;
  // The order a seed gives depends on this exact sequence of writes; changing any of them makes
  // seeds printed earlier give other orders.
  hasher.write_u64_le(tests.size());
  for (const NumberedEntry& test : tests) {
    hasher.write_u64_le(2);
    hasher.write(test.entry.info().name);
    hasher.write_byte(0xFF);
    hasher.write_u64_le(0);
  }
  return hasher.finish();
}

// A chain of hashes: each number is the hash of the one before it and the names' hash, starting
// from the seed.
class ShuffleGenerator {
 public:
  ShuffleGenerator(std::uint64_t seed, std::uint64_t name_hash)
      : state_(seed), name_hash_(name_hash) {}

  std::uint64_t next() {
    SipHasher13 hasher;
    hasher.write_u64_le(state_);
    hasher.write_u64_le(name_hash_);
    state_ = hasher.finish();
    return state_;
  }

 private:
  std::uint64_t state_;
  std::uint64_t name_hash_;
};

}  // namespace

std::vector<SelectedEntry> select_entries(const RunSettings& settings,
                                          std::span<const TestEntry> entries) {
  std::vector<SelectedEntry> selected;
  for (const TestEntry& entry : entries) {
    if (!keeps(settings, entry)) continue;
    // Under Include and Only the flag is false for whatever is kept, so that ignored tests really
    // run.
    const bool ignore = settings.ignored_mode == IgnoredMode::Normal && entry.info.ignore;
    selected.push_back(
        {&entry, ignore, entry.kind == EntryKind::Bench ? RunKind::Benchmark : RunKind::Test});
  }
  // Comes last, so that the shards divide what the filters left and not the whole table.
  if (settings.shard) keep_shard(*settings.shard, selected);
  return selected;
}

// Sorts positions instead of entries, which leaves the given order intact for the final pass.
// `shard.total` must be at least 1: it is both a divisor and the step of the loop.
void keep_shard(TestShard shard, std::vector<SelectedEntry>& entries) {
  std::vector<std::size_t> by_name(entries.size());
  std::iota(by_name.begin(), by_name.end(), std::size_t{0});
  // std::string compares its bytes as unsigned char: byte order.
  std::stable_sort(by_name.begin(), by_name.end(), [&](std::size_t a, std::size_t b) {
    return entries[a].info().name < entries[b].info().name;
  });
  std::vector<bool> kept(entries.size(), false);
  // With 9 entries, shard 1 of 4 takes ranks 1 and 5. An index past the last rank keeps nothing.
  for (std::size_t rank = shard.index; rank < by_name.size(); rank += shard.total) {
    kept[by_name[rank]] = true;
  }
  std::vector<SelectedEntry> own;
  own.reserve(entries.size() / shard.total + 1);
  // Walks positions, not ranks, and so restores the given order.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (kept[i]) own.push_back(entries[i]);
  }
  entries = std::move(own);
}

// The result refers to the table or to `adjusted`, so both must outlive its use.
const TestCaseInfo& reported_info(const SelectedEntry& selected,
                                  std::optional<TestCaseInfo>& adjusted) {
  if (selected.ignore == selected.info().ignore) return selected.info();
  adjusted = selected.info();
  adjusted->ignore = selected.ignore;
  return *adjusted;
}

void convert_benchmarks(std::vector<SelectedEntry>& entries) {
  for (SelectedEntry& entry : entries) {
    if (entry.kind == RunKind::Benchmark) entry.kind = RunKind::BenchmarkAsTest;
  }
}

std::optional<std::uint64_t> nanoseconds_since_epoch(std::chrono::system_clock::time_point when) {
  using Duration = std::chrono::system_clock::duration;
  const Duration since_epoch = when.time_since_epoch();
  if (since_epoch < Duration::zero()) return std::nullopt;
  // Counted in unsigned arithmetic so that a clock whose range reaches past
  // 2^64 nanoseconds wraps as intended instead of overflowing.
  using TicksToNanos = std::ratio_divide<Duration::period, std::nano>;
  const auto ticks = static_cast<std::uint64_t>(since_epoch.count());
  // A tick is a whole number of nanoseconds, as with a microsecond clock, where the factor is
  // 1000. Other periods are rounded down below.
  if constexpr (TicksToNanos::den == 1) {
    return ticks * static_cast<std::uint64_t>(TicksToNanos::num);
  } else {
    return static_cast<std::uint64_t>(
        std::chrono::floor<std::chrono::nanoseconds>(since_epoch).count());
  }
}

std::chrono::system_clock::time_point wall_clock_now() { return std::chrono::system_clock::now(); }

std::optional<std::uint64_t> pick_shuffle_seed(const RunSettings& settings, WallClock now) {
  // A given seed counts even when `shuffle` is off, and the clock is then not read.
  if (settings.shuffle_seed) return settings.shuffle_seed;
  if (!settings.shuffle) return std::nullopt;
  const std::optional<std::uint64_t> seed = nanoseconds_since_epoch(now());
  if (!seed) {
    fatal_stop(
        "Failed to get system time: the wall clock reads earlier than "
        "1970-01-01 00:00:00 UTC");
  }
  return seed;
}

void shuffle_entries(std::uint64_t seed, std::vector<NumberedEntry>& tests) {
  const std::size_t n = tests.size();
  if (n == 0) return;
  // Hashed before the first swap, while the names are still in their starting order.
  ShuffleGenerator generator(seed, name_hash(tests));
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t r = generator.next();
    // Picks from the part not yet settled, i to n - 1; the divisor never falls below 1. With n =
    // 9, i = 2 and r = 20, 20 % 7 is 6 and j is 8.
    const std::size_t j = i + static_cast<std::size_t>(r % (n - i));
    if (j != i) std::swap(tests[i], tests[j]);
  }
}

}  // namespace runner
