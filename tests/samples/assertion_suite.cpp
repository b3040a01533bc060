// The runner's assertion suite: checks that stop a test and checks that let
// it go on, failing on purpose, for the end-to-end tests of their failure
// reports. Each failing check stands alone on its line, which the tests
// find by its text.
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "runner/runner.hpp"

namespace {

int answer() { return 6 * 7; }

void assert_eq_bytes() {
  const std::vector<std::uint8_t> printed = {111, 107, 10};
  runner::assert_eq(printed, std::vector<std::uint8_t>{111, 107});
}

void assert_eq_integers() { runner::assert_eq(answer(), 41); }

void assert_eq_text() {
  const std::string greeting = "say \"hi\"\n";
  runner::assert_eq(greeting, "say hi", "greeting");
}

void checks_hold() {
  runner::assert_eq(answer(), 42);
  runner::assert_ne(std::string("a"), "b");
  runner::assert_lt(-1, 0u);
  runner::assert_le(2.5, 2.5);
  runner::assert_gt(std::vector<int>{2}, std::vector<int>{1, 9});
  runner::assert_ge('b', 'a');
  runner::assert_true(answer() > 0, "the answer is positive");
  runner::expect_eq(answer(), 42);
  runner::expect_true(true, "holds");
  std::thread helper = runner::spawn_thread([] { runner::expect_ne(1, 2); });
  helper.join();
}

void expect_from_thread() {
  runner::expect_eq(answer(), 40, "on the test's thread");
  std::thread helper = runner::spawn_thread(
      [] { runner::expect_true(answer() < 0, "on a thread the test started"); });
  helper.join();
}

void expect_then_fail() {
  runner::expect_lt(answer(), 10);
  runner::fail("stopped after the check");
}

void expect_two_failures() {
  runner::expect_eq(std::string("left"), "right");
  runner::print_out("the test went on\n");
  runner::expect_ge(answer(), 100, "big enough");
}

}  // namespace

int main(int argc, char** argv) {
  const runner::TestEntry table[] = {
      runner::test<&assert_eq_bytes>("assert_eq_bytes"),
      runner::test<&assert_eq_integers>("assert_eq_integers"),
      runner::test<&assert_eq_text>("assert_eq_text"),
      runner::test<&checks_hold>("checks_hold"),
      runner::test<&expect_from_thread>("expect_from_thread"),
      runner::test<&expect_then_fail>("expect_then_fail"),
      runner::test<&expect_two_failures>("expect_two_failures"),
  };
  runner::run_test_table(table, argc, argv);
  return 0;
}
