// A suite as another project writes it: the public header, the row
// builders and the entry, nothing else of the runner.
#include <stdexcept>
#include <vector>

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

struct Halving {
  const char* name;
  long whole;
  int half;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<runner::TestEntry> table = {
      runner::test<&adds_up>("arithmetic::adds_up"),
      runner::should_panic(runner::test<&divides_by_zero>("arithmetic::divides_by_zero"),
                           "division by zero"),
      runner::bench("arithmetic::sums", &sums),
      runner::test("data::passes", &passes_from_data),
  };
  // Rows that carry data, built in a loop.
  const Halving halvings[] = {{"halves::four", 4, 2}, {"halves::ten", 10, 5}};
  for (const Halving& halving : halvings) {
    table.push_back(runner::test(halving.name, [halving] {
      if (halving.whole / 2 != halving.half) runner::fail("the half is wrong");
    }));
  }
  table.push_back(
      runner::ignored(runner::test<&needs_a_server>("network::needs_a_server"), "needs a server"));
  table.push_back(runner::test<&returns_zero>("status::returns_zero"));
  runner::run_test_table(table, argc, argv);
  return 0;
}
