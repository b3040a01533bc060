// A small suite whose test names are hard on CMake and ctest: spaces, ";",
// brackets, quotes, a leading dash. The discovery check registers it with
// runner_discover_tests and drives ctest over it.
#include <string>
#include <vector>

#include "runner/runner.hpp"

namespace {

void passes() {}

void fails_on_purpose() { runner::fail("this test fails on purpose"); }

runner::TestEntry entry(std::string name, runner::TestFn body, bool ignore = false) {
  runner::TestEntry entry;
  entry.info.name = std::move(name);
  entry.info.ignore = ignore;
  entry.info.source_path = "tests/discovery/suite/suite.cpp";
  entry.info.test_kind = runner::TestKind::Integration;
  entry.kind = runner::EntryKind::TestFn;
  entry.test_fn = body;
  return entry;
}

}  // namespace

int main(int argc, char** argv) {
  const runner::TestFn pass = runner::test_entry<passes>;
  std::vector<runner::TestEntry> table = {
      entry("plain", pass),
      entry("plain_longer", pass),
      entry("with space", pass),
      entry("semi;colon", pass),
      entry("[bracketed] name", pass),
      entry("open[only", pass),
      entry("close]only", pass),
      entry("ends]=", pass),
      entry("-leading dash", pass),
      entry(R"(quote"back\slash$dollar${brace})", pass),
      entry("\xc3\xbcnicode", pass),
      entry("ignored test", pass, true),
      entry("fails on purpose", runner::test_entry<fails_on_purpose>),
  };
#ifndef DISCOVERY_DROP
  // Left out of the second build, to leave a registration behind that names
  // nothing.
  table.push_back(entry("plain dropped later", pass));
#endif
  runner::run_test_table(table, argc, argv);
  return 0;
}
