// The runner's own sample suite: one table holding every kind of test the
// runner has to show, for the end-to-end tests of its reports. Source
// positions are those of the table rows.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runner/runner.hpp"

namespace {

using runner::bench;
using runner::Bencher;
using runner::ignored;
using runner::should_panic;
using runner::test;
using runner::TestCaseInfo;
using runner::TestEntry;
using runner::TestKind;
using runner::TestResult;

// Text with every character the reports must escape or keep: a tab, double
// and single quotes, control characters, markup closers and openers, and
// two line feeds in a row.
constexpr std::string_view kSpecial =
    "tab\there \"quoted\" 'single' \x01 \x7f ]]> <? & < > \\ back\n\nafter two line feeds\n";

constexpr std::string_view kInvalidUtf8 = "bad \xFF byte, cut \xE2\x82 sequence, \xC3\xA9 fine\n";

void pass_plain() {}

void pass_prints() {
  runner::print_out("a line to standard output\n");
  runner::print_err("a line to standard error\n");
}

void fail_message() { runner::fail("assertion `left == right` failed\n  left: 1\n right: 2"); }

void fail_exception() { throw std::runtime_error("runtime trouble"); }

void fail_non_text() { throw 42; }

TestResult fail_returned() { return "a failure message given back"; }

int fail_status() { return 2; }

void print_special() { runner::print_out(kSpecial); }

void print_special_fails() {
  runner::print_out(kSpecial);
  runner::print_err(kSpecial);
  runner::fail(std::string(kSpecial));
}

void print_invalid_utf8() { runner::print_out(kInvalidUtf8); }

void print_invalid_utf8_fails() {
  runner::print_out(kInvalidUtf8);
  runner::fail(std::string(kInvalidUtf8));
}

void print_long() {
  std::string text;
  for (int line = 0; line < 2000; ++line) {
    text += "long output line " + std::to_string(line) + " of 2000\n";
  }
  runner::print_out(text);
}

void spawn_prints() {
  runner::print_out("from the test's thread\n");
  std::thread child = runner::spawn_thread([] { runner::print_out("from a thread it started\n"); });
  child.join();
}

void slow_pass() { std::this_thread::sleep_for(std::chrono::milliseconds(1100)); }

void boom() { runner::fail("boom at startup"); }

void bang() { runner::fail("bang"); }

void bench_bytes(Bencher& bencher) {
  std::vector<unsigned char> data(1024, 7);
  bencher.set_bytes(data.size());
  bencher.iter([&data] {
    unsigned sum = 0;
    for (const unsigned char byte : data) sum += byte;
    return sum;
  });
}

void bench_plain(Bencher& bencher) {
  bencher.iter([] { return std::to_string(12345); });
}

// Shorter than the longest benchmark name, so that its name is padded.
void bench_sum(Bencher& bencher) {
  bencher.iter([] {
    unsigned sum = 0;
    for (unsigned i = 0; i < 16; ++i) sum += i;
    return sum;
  });
}

void many() {}

// A failure that no test boundary can catch: it leaves a thread the test
// started, which ends the whole process. Ignored, and it ends the process
// only when SAMPLE_SUITE_END_PROCESS is set, so that a run which merely
// includes ignored tests still gets to its summary.
void terminate_from_thread() {
  if (std::getenv("SAMPLE_SUITE_END_PROCESS") == nullptr) return;
  runner::print_out("printed before the end\n");
  std::thread child = runner::spawn_thread([] {
    runner::print_out("printed by the thread\n");
    runner::fail("the thread's failure ends the process");
  });
  child.join();
}

// Waits up to a minute for a file to appear.
void wait_for_file(const char* path) {
  for (int i = 0; i < 6000 && !std::filesystem::exists(path); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Ends the process with a plain exit(0) in the middle of the run, when
// SAMPLE_SUITE_END_PROCESS is set. With SAMPLE_SUITE_MARKER set it first
// waits until quit_lingers has made that file, so that both are running.
void quit_by_exit() {
  if (std::getenv("SAMPLE_SUITE_END_PROCESS") == nullptr) return;
  if (const char* marker = std::getenv("SAMPLE_SUITE_MARKER")) wait_for_file(marker);
  std::exit(0);
}

// Runs until the process ends, when SAMPLE_SUITE_END_PROCESS is set, after
// making the file SAMPLE_SUITE_MARKER names.
void quit_lingers() {
  if (std::getenv("SAMPLE_SUITE_END_PROCESS") == nullptr) return;
  if (const char* marker = std::getenv("SAMPLE_SUITE_MARKER")) std::ofstream{marker};
  std::this_thread::sleep_for(std::chrono::minutes(1));
}

// A clean-up for a run cut short that the end-to-end tests hold open: it
// makes the file "began" in the directory SAMPLE_SUITE_CLEANUP names, waits
// for the file "may-end" there, then makes "ended".
void held_cleanup() {
  const std::filesystem::path directory = std::getenv("SAMPLE_SUITE_CLEANUP");
  std::ofstream began{directory / "began"};
  began.close();
  wait_for_file((directory / "may-end").string().c_str());
  std::ofstream ended{directory / "ended"};
}

TestEntry with(TestEntry entry, void (*change)(TestCaseInfo&)) {
  change(entry.info);
  return entry;
}

std::vector<TestEntry> make_table() {
  std::vector<TestEntry> table = {
      bench("bench_bytes", bench_bytes),
      bench("bench_plain", bench_plain),
      bench("bench_sum", bench_sum),
      test<fail_exception>("fail_exception"),
      test<fail_message>("fail_message"),
      test<fail_non_text>("fail_non_text"),
      test<fail_returned>("fail_returned"),
      test<fail_status>("fail_status"),
      ignored(test<pass_plain>("ignored_plain")),
      ignored(test<pass_plain>("ignored_with_message"), "not ready yet"),
      with(test<pass_plain>("label_compile"), [](TestCaseInfo& info) { info.compile_only = true; }),
      with(test<pass_plain>("label_compile_fail"),
           [](TestCaseInfo& info) { info.compile_fail = true; }),
  };
  // From a generator: many trivial tests that the filter "many_" selects.
  for (int i = 0; i < 200; ++i) {
    std::string name = "many_0000";
    for (std::size_t at = name.size(), rest = static_cast<std::size_t>(i); rest != 0; rest /= 10) {
      name[--at] = static_cast<char>('0' + rest % 10);
    }
    table.push_back(test<many>(std::move(name)));
  }
  const std::vector<TestEntry> rest = {
      // A name with the bytes that the machine-readable reports must escape
      // or replace: a tab, quotes, control bytes, a byte that is no UTF-8,
      // markup and a line feed.
      test<print_special_fails>("odd::name\twith \"quotes\" \x01 \x7f \xff ]]> <? & <\nend"),
      test<pass_plain>("pass_plain"),
      test<pass_prints>("pass_prints"),
      test<print_invalid_utf8>("print_invalid_utf8"),
      test<print_invalid_utf8_fails>("print_invalid_utf8_fails"),
      test<print_long>("print_long"),
      test<print_special>("print_special"),
      test<print_special_fails>("print_special_fails"),
      ignored(test<quit_by_exit>("quit_by_exit"), "ends the process"),
      ignored(test<quit_lingers>("quit_lingers"), "ends the process"),
      should_panic(test<boom>("should_panic_any")),
      should_panic(test<pass_plain>("should_panic_any_returns")),
      ignored(should_panic(test<boom>("should_panic_ignored")), "not yet"),
      should_panic(test<boom>("should_panic_text"), "boom"),
      should_panic(test<bang>("should_panic_text_mismatch"), "boom"),
      should_panic(test<fail_non_text>("should_panic_text_non_text"), "boom"),
      should_panic(test<pass_plain>("should_panic_text_returns"), "boom"),
      runner::of_kind(test<slow_pass>("slow_pass"), TestKind::Integration),
      test<spawn_prints>("spawn_prints"),
      ignored(test<terminate_from_thread>("terminate_from_thread"), "ends the process"),
  };
  table.insert(table.end(), rest.begin(), rest.end());
  // The runner never sorts: the table itself must be in name order.
  if (!std::is_sorted(table.begin(), table.end(), [](const TestEntry& a, const TestEntry& b) {
        return a.info.name < b.info.name;
      })) {
    std::abort();
  }
  return table;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<TestEntry> table = make_table();
  if (std::getenv("SAMPLE_SUITE_CLEANUP") != nullptr) runner::at_cut_short(&held_cleanup);
  runner::run_test_table(table, argc, argv);
  return 0;
}
