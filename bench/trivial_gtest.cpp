// The same generated rows as a GoogleTest suite, registered at start-up the
// way GoogleTest offers for tests known only at run time.
#include <gtest/gtest.h>

#include "bench/trivial_rows.hpp"

namespace {

class TrivialTest : public testing::Test {
 public:
  explicit TrivialTest(runner::TestFn fn) : fn_(fn) {}
  void TestBody() override {
    if (const runner::TestResult failure = fn_()) FAIL() << *failure;
  }

 private:
  runner::TestFn fn_;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  for (std::size_t i = 0; i < bench::kTrivialCount; ++i) {
    const bench::TrivialRow& row = bench::kTrivialRows[i];
    const runner::TestFn fn = row.fn;
    testing::RegisterTest(bench::kTrivialSuite, row.name + bench::kTrivialPrefixLength, nullptr,
                          nullptr, "bench/generated_rows.cpp", static_cast<int>(row.line),
                          [fn]() -> testing::Test* { return new TrivialTest(fn); });
  }
  return RUN_ALL_TESTS();
}
