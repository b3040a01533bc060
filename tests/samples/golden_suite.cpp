// A suite that checks what it makes against golden files, for the
// end-to-end tests of the runner's golden files. A plain run compares with
// the files in golden/ beside this source and passes. GOLDEN_SUITE_DIR
// names another directory for the golden paths to start from;
// GOLDEN_SUITE_ACTUAL replaces what both tests make, and
// GOLDEN_SUITE_LARGE=1 makes the bytes test make 64 MiB of lines.
#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "runner/golden.hpp"
#include "runner/runner.hpp"

namespace {

constexpr std::size_t kLargeBytes = std::size_t{64} << 20;

bool large_asked() {
  const char* value = std::getenv("GOLDEN_SUITE_LARGE");
  return value != nullptr && std::string_view(value) == "1";
}

// 64 MiB of lines, as `yes 0123456789abcdefghijklmnopqrstuvwxyz | head -c
// 67108864` writes them.
std::string large_output() {
  constexpr std::string_view kLine = "0123456789abcdefghijklmnopqrstuvwxyz\n";
  std::string text;
  text.reserve(kLargeBytes);
  while (text.size() + kLine.size() <= kLargeBytes) text += kLine;
  text += kLine.substr(0, kLargeBytes - text.size());
  return text;
}

std::string made_or_asked(std::string made) {
  const char* asked = std::getenv("GOLDEN_SUITE_ACTUAL");
  return asked == nullptr ? std::move(made) : std::string(asked);
}

void bytes() {
  const std::string made = large_asked() ? large_output() : std::string("one\r\ntwo \n\xff");
  runner::expect_golden("golden/bytes.out", made_or_asked(made));
}

void text() { runner::expect_golden_text("golden/text.txt", made_or_asked("first\nsecond\n")); }

}  // namespace

int main(int argc, char** argv) {
  if (const char* directory = std::getenv("GOLDEN_SUITE_DIR")) {
    runner::GoldenFiles settings;
    settings.directory = directory;
    runner::set_golden_files(std::move(settings));
  }
  const runner::TestEntry table[] = {
      runner::test<bytes>("bytes"),
      runner::test<text>("text"),
  };
  runner::run_test_table(table, argc, argv);
  return 0;
}
