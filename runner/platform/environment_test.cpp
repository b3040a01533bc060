/*
 * Sets real variables of the test process and reads them back through both
 * read_environment_variable, which tells three states apart, and environment_text, which folds two
 * of them into nullopt. The variables are shared by the whole process, so each test declares a
 * Variables object before it sets anything, and that object's destructor removes them.
 */
#include "runner/platform/environment.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "runner/platform/testing.hpp"

namespace runner::platform {
namespace {

// The variables of one test, removed again at its end.
class Variables {
 public:
  ~Variables() {
    for (const char* name : kNames) testing::remove_environment_variable(name);
  }
  // A test that sets a further name must add it here, or the variable outlives the test.
  static constexpr const char* kNames[] = {"ENVIRONMENT_TEST_TEXT", "ENVIRONMENT_TEST_WIDE",
                                           "ENVIRONMENT_TEST_LONG", "ENVIRONMENT_TEST_NOT_TEXT",
                                           "ENVIRONMENT_TEST_UNSET"};
};

TEST(Environment, TellsAbsentValuesThatAreNotTextAndTextApart) {
  const Variables cleanup;
  // Beyond the first guess of the value's length; and characters outside
  // ASCII and the Basic Multilingual Plane, a surrogate pair in UTF-16.
  const std::string long_value(1000, 'x');
  const std::string wide_value = "caf\xC3\xA9 \xF0\x9F\x98\x80";
  testing::set_environment_variable("ENVIRONMENT_TEST_TEXT", "a value");
  testing::set_environment_variable("ENVIRONMENT_TEST_WIDE", wide_value.c_str());
  // On Windows the first buffer holds 128 units, so the first call returns 1001, counting the
  // terminating null, and the second 1000.
  testing::set_environment_variable("ENVIRONMENT_TEST_LONG", long_value.c_str());
  testing::set_environment_variable_not_text("ENVIRONMENT_TEST_NOT_TEXT");
  // The process may have inherited the name, so its absence is made certain.
  testing::remove_environment_variable("ENVIRONMENT_TEST_UNSET");
  const struct {
    const char* name;
    VariableState state;
    std::string text;
  } cases[] = {
      {"ENVIRONMENT_TEST_TEXT", VariableState::Text, "a value"},
      {"ENVIRONMENT_TEST_WIDE", VariableState::Text, wide_value},
      {"ENVIRONMENT_TEST_LONG", VariableState::Text, long_value},
      {"ENVIRONMENT_TEST_NOT_TEXT", VariableState::NotText, ""},
      {"ENVIRONMENT_TEST_UNSET", VariableState::Absent, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const EnvironmentValue value = read_environment_variable(c.name);
    EXPECT_EQ(value.state, c.state);
    EXPECT_EQ(value.text, c.text);
    const std::optional<std::string> text = environment_text(c.name);
    // NotText and Absent must both give nullopt, not an empty string.
    EXPECT_EQ(text, c.state == VariableState::Text ? std::optional(c.text) : std::nullopt);
  }
}

TEST(Environment, AnEmptyValueIsText) {
  if (const char* why = testing::why_environment_holds_only_text()) GTEST_SKIP() << why;
  const Variables cleanup;
  testing::set_environment_variable("ENVIRONMENT_TEST_TEXT", "");
  // On Windows a length of 0 comes back for an empty value and an unset one alike; only the last
  // error separates them.
  const EnvironmentValue value = read_environment_variable("ENVIRONMENT_TEST_TEXT");
  EXPECT_EQ(value.state, VariableState::Text);
  EXPECT_EQ(environment_text("ENVIRONMENT_TEST_TEXT"), "");
}

TEST(Environment, AValueThatIsNoLongerTextIsSeenAtOnce) {
  // Read anew each time, never from a copy taken earlier.
  const Variables cleanup;
  testing::set_environment_variable("ENVIRONMENT_TEST_TEXT", "text");
  EXPECT_EQ(environment_text("ENVIRONMENT_TEST_TEXT"), "text");
  // Overwrites the name just read, so a remembered value would show up here.
  testing::set_environment_variable_not_text("ENVIRONMENT_TEST_TEXT");
  EXPECT_EQ(read_environment_variable("ENVIRONMENT_TEST_TEXT").state, VariableState::NotText);
  testing::remove_environment_variable("ENVIRONMENT_TEST_TEXT");
  EXPECT_EQ(read_environment_variable("ENVIRONMENT_TEST_TEXT").state, VariableState::Absent);
}

}  // namespace
}  // namespace runner::platform
