// The scenarios with a VESK_BINARY that is empty or not UTF-8: values the C
// library on Windows keeps in no variable.
#include <gtest/gtest.h>

#include <string>

#include "tests/scenario_sandbox.hpp"
#include "tests/test_support.hpp"

namespace golden::sandbox {
namespace {

using test_support::ScopedEnv;

TEST_F(ScenarioTest, EmptyVeskBinaryFailsEveryDirectCommand) {
  install_tool();
  ScopedEnv empty("VESK_BINARY", "");
  const auto stop = run_scenario("golden_stop_all");
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->message,
            "failed to run vesk.sh stop --all: "
            R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })");
  EXPECT_FALSE(run_scenario("golden_deliver_no_target")) << "the pipeline ignores VESK_BINARY";
}

TEST_F(ScenarioTest, NonUnicodeVeskBinaryIsIgnored) {
  install_tool();
  ScopedEnv odd("VESK_BINARY", "/nowhere/\xFF");
  EXPECT_FALSE(run_scenario("golden_stop_all"));
  EXPECT_EQ(log(), "tool: stop --all\n");
}

}  // namespace
}  // namespace golden::sandbox
