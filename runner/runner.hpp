// The public face of the test runner: how a suite describes its tests, how a
// test fails, how it prints, and the entry that a suite's main hands its
// table to. A suite includes this header and nothing else of the runner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <version>

#include "runner/bencher.hpp"

#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace runner {

// Where a failure was raised. std::source_location where the standard
// library offers it; clang 14 with libstdc++ 12 lacks it, so the compiler
// builtins stand in there.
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

enum class EntryKind { TestFn, BenchFn, BenchAsTest };

// One row of a suite's table.
struct TestEntry {
  TestCaseInfo info;
  EntryKind kind = EntryKind::TestFn;
  TestFn test_fn = nullptr;    // EntryKind::TestFn
  BenchFn bench_fn = nullptr;  // EntryKind::BenchFn and BenchAsTest
};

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

// The print facility: into the running test's capture buffer when output is
// captured, straight to the console otherwise.
void print_out(std::string_view text);
void print_err(std::string_view text);

// Starts a thread that inherits the calling test's capture.
std::thread spawn_thread(std::function<void()> body);

// Registers cleanup work for a run that is cut short: when the process ends
// before its tests have (SIGINT, SIGTERM or SIGHUP; a test calling exit;
// --fail-fast leaving tests running; an I/O error on the report), every
// registered function runs once first, on whichever thread ends the process,
// while tests may still be running. A cleanup ends or releases what tests
// hold outside the process (child processes, temporary directories); it
// must be safe to call from any thread, print nothing, and not wait for
// tests to end.
void at_cut_short(void (*cleanup)());

// Registers a function that runs once a run's report has been written in
// full: on the main thread, after the report's closing part and before the
// exit status is acted on, whether tests failed or not (after --fail-fast,
// tests it left behind may still be running). Not after a listing or
// --help, nor when a signal or an I/O error on the report cuts the run
// short. It lets a suite end the run with a summary of its own, written to
// standard error: standard output carries the report, which must stay
// parseable. May be called from tests while the run goes on.
void at_run_end(void (*hook)());

// The runner's entry: reads the process's arguments, lists or runs the
// table, and ends the process with 101 on failure; returns for status 0.
void run_test_table(std::span<const TestEntry> table, int argc, char** argv);

}  // namespace runner
