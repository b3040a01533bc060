// The same 200 work-bound tests as a GoogleTest suite, which runs them one
// after another.
#include <gtest/gtest.h>

#include <cstdio>

#include "bench/work_body.hpp"

namespace {

class WorkTest : public testing::Test {
 public:
  void TestBody() override { bench::list_in_isolated_home(); }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  for (std::size_t i = 0; i < bench::kWorkTests; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "list_%03zu", i);
    testing::RegisterTest("work", name, nullptr, nullptr, "bench/work_body.cpp", 7,
                          []() -> testing::Test* { return new WorkTest; });
  }
  return RUN_ALL_TESTS();
}
