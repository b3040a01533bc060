// How a suite describes its tests: the descriptor of one registered test,
// the functions a row runs, and the row itself.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <version>

#include "runner/bencher.hpp"

#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace runner {

// A position in a source file: where a failure was raised, or where a row
// was declared. std::source_location where the standard library offers it;
// clang 14 with libstdc++ 12 lacks it, so the compiler builtins stand in
// there.
struct SourceLocation {
  const char* file = "";
  std::uint32_t line = 0;
  std::uint32_t column = 0;

#if defined(__cpp_lib_source_location)
  static constexpr SourceLocation current(
      std::source_location here = std::source_location::current()) {
    return {here.file_name(), here.line(), here.column()};
  }
#else
  static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                          std::uint32_t line = __builtin_LINE(),
                                          std::uint32_t column = __builtin_COLUMN()) {
    return {file, line, column};
  }
#endif
};

// The kind of a test; the runner chooses its time limits by it.
enum class TestKind { Unit, Integration, Documentation, Unknown };

enum class ShouldPanicKind { No, Yes, YesWithText };

struct ShouldPanic {
  ShouldPanicKind kind = ShouldPanicKind::No;
  std::string text;  // the text the failure message must contain (YesWithText)
};

// The descriptor of one registered test.
struct TestCaseInfo {
  std::string name;
  bool ignore = false;
  std::optional<std::string> ignore_message;
  std::string source_path;  // relative to the project directory
  std::uint32_t start_line = 0;
  std::uint32_t start_col = 0;
  std::uint32_t end_line = 0;
  std::uint32_t end_col = 0;
  ShouldPanic should_panic;
  bool compile_fail = false;
  bool compile_only = false;
  TestKind test_kind = TestKind::Unknown;
};

// What a test function gives back: nothing on success, or a failure message.
using TestResult = std::optional<std::string>;
using TestFn = TestResult (*)();

using BenchFn = void (*)(Bencher&);

// A test body that carries data (a capturing lambda, a std::function, an
// object), as runner::test(name, callable) wraps it. The runner calls it
// once per run, on the test's worker thread.
class TestCallable {
 public:
  TestCallable() = default;
  TestCallable(const TestCallable&) = delete;
  TestCallable& operator=(const TestCallable&) = delete;
  virtual ~TestCallable() = default;
  virtual TestResult call() = 0;
};

enum class EntryKind { Test, Bench };

// One row of a suite's table: a test or a benchmark function. A test is a
// plain function (test_fn) or a body that carries data (test_callable),
// which the row's copies share, so that a table is as cheap to copy either
// way.
struct TestEntry {
  TestCaseInfo info;
  EntryKind kind = EntryKind::Test;
  TestFn test_fn = nullptr;    // EntryKind::Test
  BenchFn bench_fn = nullptr;  // EntryKind::Bench
  // EntryKind::Test, when test_fn is null. Initialized here so that a row
  // written with every other field named stays clean under
  // -Wmissing-field-initializers.
  std::shared_ptr<TestCallable> test_callable = nullptr;
};

// The message of a test body that returned a non-zero status.
std::string nonzero_status_message(long long status);

// Calls a test body and gives its result as a test function does: a body
// returning void passes by returning; one returning an integer status
// passes with 0; one returning TestResult gives it back as it is.
template <class Body>
TestResult call_test_body(Body& body) {
  using R = std::invoke_result_t<Body&>;
  if constexpr (std::is_void_v<R>) {
    body();
    return std::nullopt;
  } else if constexpr (std::is_same_v<R, TestResult>) {
    return body();
  } else {
    static_assert(std::is_integral_v<R>, "a test body returns void, an integer or TestResult");
    const R status = body();
    if (status == 0) return std::nullopt;
    return nonzero_status_message(static_cast<long long>(status));
  }
}

// Turns a test body into a registered test function.
template <auto Body>
TestResult test_entry() {
  auto body = Body;
  return call_test_body(body);
}

}  // namespace runner
