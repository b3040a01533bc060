// How a suite describes its tests: the descriptor of one registered test,
// the functions a row runs, and the row itself.
#pragma once

#include <cstdint>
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

enum class EntryKind { Test, Bench };

// One row of a suite's table: a test function or a benchmark function.
struct TestEntry {
  TestCaseInfo info;
  EntryKind kind = EntryKind::Test;
  TestFn test_fn = nullptr;    // EntryKind::Test
  BenchFn bench_fn = nullptr;  // EntryKind::Bench
};

// The message of a test body that returned a non-zero status.
std::string nonzero_status_message(long long status);

// Turns a test body into a registered test function: a body returning void
// passes by returning; one returning an integer status passes with 0; one
// returning TestResult gives it back as it is.
template <auto Body>
TestResult test_entry() {
  using R = std::invoke_result_t<decltype(Body)>;
  if constexpr (std::is_void_v<R>) {
    Body();
    return std::nullopt;
  } else if constexpr (std::is_same_v<R, TestResult>) {
    return Body();
  } else {
    static_assert(std::is_integral_v<R>, "a test body returns void, an integer or TestResult");
    const R status = Body();
    if (status == 0) return std::nullopt;
    return nonzero_status_message(static_cast<long long>(status));
  }
}

}  // namespace runner
