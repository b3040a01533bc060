// What every report's tests share: descriptors made in one line.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "runner/runner.hpp"

namespace runner::testing {

// An integration test (unless said otherwise) registered in a source file
// whose path holds a backslash, as on Windows, for the escaping to show.
inline TestCaseInfo test_info(std::string name, TestKind kind = TestKind::Integration) {
  TestCaseInfo info;
  info.name = std::move(name);
  info.test_kind = kind;
  info.source_path = "tests\\sample.cpp";
  return info;
}

inline TestCaseInfo ignored_info(std::string name, std::optional<std::string> message) {
  TestCaseInfo info = test_info(std::move(name));
  info.ignore = true;
  info.ignore_message = std::move(message);
  return info;
}

}  // namespace runner::testing
