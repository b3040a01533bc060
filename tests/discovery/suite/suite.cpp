// A small suite whose test names are hard on CMake and ctest: spaces, ";",
// brackets, quotes, a leading dash, keywords, bytes that are not UTF-8. The
// discovery check registers it with runner_discover_tests and drives ctest
// over it.
#include <string>
#include <vector>

#include "runner/runner.hpp"

namespace {

void passes() {}

void fails_on_purpose() { runner::fail("this test fails on purpose"); }

// An integration test's row, at the position of the call.
template <auto Body = passes>
runner::TestEntry entry(std::string name,
                        runner::SourceLocation where = runner::SourceLocation::current()) {
  return runner::of_kind(runner::test<Body>(std::move(name), where), runner::TestKind::Integration);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<runner::TestEntry> table = {
      entry("plain"),
      // A source path relative to the project, as a prefix map makes it.
      entry("plain_longer", {"sub dir/plain_longer.cpp", 7, 3}),
      entry("with space"),
      entry("semi;colon"),
      entry("[bracketed] name"),
      entry("open[only"),
      entry("close]only"),
      entry("ends]="),
      entry("-leading dash"),
      entry(R"(quote"back\slash$dollar${brace})"),
      entry("\xc3\xbcnicode"),
      // Keywords of the commands a ctest file calls.
      entry("PROPERTIES"),
      entry("NAME"),
      entry("COMMAND"),
      // U+FFFD of its own, and two names that the JSON listing shows the same
      // way: their last bytes are not UTF-8.
      entry("bad\xef\xbf\xbd"),
      entry("bad\xff"),
      entry("bad\xfe"),
      runner::ignored(entry("ignored test")),
      entry<fails_on_purpose>("fails on purpose"),
  };
#ifndef DISCOVERY_DROP
  // Left out of the second build, to leave a registration behind that names
  // nothing.
  table.push_back(entry("plain dropped later"));
#endif
#ifdef DISCOVERY_DUPLICATE
  // A second row of an existing name: the build must fail.
  table.push_back(entry("with space"));
#endif
  runner::run_test_table(table, argc, argv);
  return 0;
}
