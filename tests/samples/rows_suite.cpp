// A suite whose rows carry data: test bodies that are capturing lambdas,
// built in a loop over a table of cases, a std::function and an object,
// for the end-to-end tests of such rows. With ROWS_SUITE_DUPLICATES=1 its
// table also holds rows that share names, which the runner refuses.
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "runner/runner.hpp"

namespace {

struct Sum {
  const char* name;
  int left;
  int right;
  int total;
};

// The second case is wrong on purpose: its row fails with its own data.
constexpr Sum kSums[] = {
    {"sums::one_and_one", 1, 1, 2},
    {"sums::two_and_two", 2, 2, 5},
};

// An object as a test body, with the state it was made with.
class Countdown {
 public:
  explicit Countdown(int from) : from_(from) {}
  int operator()() const { return from_ - 3; }

 private:
  int from_;
};

void passes() {}

bool duplicates_asked() {
  const char* value = std::getenv("ROWS_SUITE_DUPLICATES");
  return value != nullptr && std::string_view(value) == "1";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<runner::TestEntry> table;
  table.push_back(runner::test("function::returns_nothing", std::function<void()>([] {})));
  table.push_back(runner::test("object::counts_down", Countdown(3)));
  for (const Sum& sum : kSums) {
    table.push_back(runner::test(sum.name, [sum] {
      if (sum.left + sum.right != sum.total) {
        throw std::runtime_error(std::to_string(sum.left) + " + " + std::to_string(sum.right) +
                                 " is not " + std::to_string(sum.total));
      }
    }));
  }
  if (duplicates_asked()) {
    // "beta" is named twice before "alpha" is named again: each name is
    // told once, in the order of its first row.
    for (const char* name : {"alpha", "beta", "beta", "gamma", "alpha", "alpha"}) {
      table.push_back(runner::test<&passes>(name));
    }
  }
  runner::run_test_table(table, argc, argv);
  return 0;
}
