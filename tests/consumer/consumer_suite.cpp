// A suite as another project writes it: the public header, the row
// builders and the entry, nothing else of the runner.
#include <stdexcept>

#include "runner/runner.hpp"

namespace {

void adds_up() {
  if (1 + 1 != 2) runner::fail("1 + 1 is not 2");
}

int returns_zero() { return 0; }

runner::TestResult passes_from_data() { return std::nullopt; }

void divides_by_zero() { throw std::domain_error("division by zero"); }

void needs_a_server() { runner::fail("there is no server here"); }

void sums(runner::Bencher& bencher) {
  bencher.iter([] {
    int sum = 0;
    for (int i = 0; i < 100; ++i) sum += i;
    return sum;
  });
}

}  // namespace

int main(int argc, char** argv) {
  const runner::TestEntry table[] = {
      runner::test<&adds_up>("arithmetic::adds_up"),
      runner::should_panic(runner::test<&divides_by_zero>("arithmetic::divides_by_zero"),
                           "division by zero"),
      runner::bench("arithmetic::sums", &sums),
      runner::test("data::passes", &passes_from_data),
      runner::ignored(runner::test<&needs_a_server>("network::needs_a_server"), "needs a server"),
      runner::test<&returns_zero>("status::returns_zero"),
  };
  runner::run_test_table(table, argc, argv);
  return 0;
}
