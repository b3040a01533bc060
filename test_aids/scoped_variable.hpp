// An environment variable set or unset for a scope, its former state put
// back after.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace test_aids {

// Sets the variable (or, with nullopt, unsets it) for the scope. A value
// that is not UTF-8 is one that is not text: its bytes on POSIX systems; on
// Windows an unpaired surrogate
// (runner::platform::testing::set_environment_variable_not_text). An empty
// value is set empty on Windows too, in the process's environment, which
// the runner and the fixture read, though the C library's copy keeps no
// empty variables. The former state comes back whatever it was: unset,
// empty, or set but not text.
class ScopedVariable {
 public:
  ScopedVariable(std::string name, const std::optional<std::string>& value)
      : name_(std::move(name)), saved_(variable_value(name_)) {
    set_variable(name_, value);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;
  ~ScopedVariable() { set_variable(name_, saved_); }

  // What the guard does on each system: the variable's value as
  // set_variable puts it back, and setting it.
  static std::optional<std::string> variable_value(const std::string& name);
  static void set_variable(const std::string& name, const std::optional<std::string>& value);

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

}  // namespace test_aids
