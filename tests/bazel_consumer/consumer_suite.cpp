// A suite in another Bazel workspace: the runner's public header, the row
// builders and the entry, nothing else of it.
#include <stdexcept>
#include <string>

#include "runner/runner.hpp"

namespace {

void adds_up() {
  if (1 + 1 != 2) runner::fail("1 + 1 is not 2");
}

void divides_by_zero() { throw std::domain_error("division by zero"); }

int returns_zero() { return 0; }

void joins_text() {
  if (std::string("gold") + "en" != "golden") runner::fail("the text does not join");
}

void needs_a_server() { runner::fail("there is no server here"); }

}  // namespace

int main(int argc, char** argv) {
  const runner::TestEntry table[] = {
      runner::test<&adds_up>("arithmetic::adds_up"),
      runner::should_panic(runner::test<&divides_by_zero>("arithmetic::divides_by_zero"),
                           "division by zero"),
      runner::ignored(runner::test<&needs_a_server>("network::needs_a_server"), "needs a server"),
      runner::test<&returns_zero>("status::returns_zero"),
      runner::test<&joins_text>("text::joins_text"),
  };
  runner::run_test_table(table, argc, argv);
  return 0;
}
