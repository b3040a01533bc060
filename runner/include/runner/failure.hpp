// How a test fails: by throwing. runner::fail throws the runner's own
// failure, which records where it was raised; any other exception fails the
// test too.
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <utility>

#include "runner/test_case.hpp"

namespace runner {

// The runner's own failure: a message and where it was raised.
class TestFailure : public std::exception {
 public:
  TestFailure(std::string message, SourceLocation where)
      : message_(std::move(message)), where_(where) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const { return message_; }
  // For the runner that caught the failure: the message moves out, leaving
  // it empty, so that a large one is never copied.
  std::string take_message() { return std::exchange(message_, std::string()); }
  const SourceLocation& where() const { return where_; }

 private:
  std::string message_;
  SourceLocation where_;
};

// Fails the running test with a message; the location defaults to the
// caller's.
[[noreturn]] inline void fail(std::string message,
                              SourceLocation where = SourceLocation::current()) {
  throw TestFailure(std::move(message), where);
}

// An empty string with room for a failure message of `size` bytes and the
// failure report the runner writes around it: a large message built in it
// and given to fail() becomes its report without being copied.
std::string failure_message_buffer(std::size_t size);

}  // namespace runner
