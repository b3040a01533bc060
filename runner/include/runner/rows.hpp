// Row builders: a suite's table written row by row, each row taking the
// position where it stands in the source as its test's position.
//
//   const runner::TestEntry table[] = {
//       runner::test<&adds_up>("adds_up"),
//       runner::ignored(runner::test<&talks_to_server>("talks_to_server"), "needs a server"),
//       runner::should_panic(runner::test<&rejects_zero>("rejects_zero"), "division by zero"),
//       runner::bench("sort_1000", &sort_1000),
//   };
//
// A row can carry data, too: runner::test(name, callable).
//
// The runner never sorts: write the rows in name order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "runner/test_case.hpp"

namespace runner {

namespace rows_detail {

inline TestCaseInfo info_at(std::string name, TestKind kind, const SourceLocation& where) {
  TestCaseInfo info;
  info.end_col = where.column + static_cast<std::uint32_t>(name.size());
  info.name = std::move(name);
  info.source_path = where.file;
  info.start_line = where.line;
  info.start_col = where.column;
  info.end_line = where.line;
  info.test_kind = kind;
  return info;
}

// A callable test body behind the row's shared handle.
template <class Body>
class CallableBody final : public TestCallable {
 public:
  explicit CallableBody(Body body) : body_(std::move(body)) {}
  TestResult call() override { return call_test_body(body_); }

 private:
  Body body_;
};

// Takes a callable test body that is not a plain test function: those
// take the TestFn overload, which allocates nothing.
template <class Body>
using CallableOnly = std::enable_if_t<
    std::is_invocable_v<std::decay_t<Body>&> && !std::is_convertible_v<Body, TestFn>, int>;

}  // namespace rows_detail

// A unit test running `Body`: a function with no arguments that returns
// void, an integer status (0 passes) or TestResult, and fails by throwing.
template <auto Body>
TestEntry test(std::string name, SourceLocation where = SourceLocation::current());

// A unit test running the function `fn`, given at run time.
inline TestEntry test(std::string name, TestFn fn,
                      SourceLocation where = SourceLocation::current()) {
  TestEntry entry;
  entry.info = rows_detail::info_at(std::move(name), TestKind::Unit, where);
  entry.kind = EntryKind::Test;
  entry.test_fn = fn;
  return entry;
}

// A unit test running `body`: any callable with no arguments (a capturing
// lambda, a std::function, an object) that returns and fails as `Body`
// above does. It lets a row carry data, in a table built in a loop:
//
//   for (const Case& c : cases) table.push_back(runner::test(c.name, [c] { check(c); }));
//
// The row's copies share the body. One that converts to TestFn (a lambda
// without captures that returns TestResult) becomes a plain function row.
template <class Body, rows_detail::CallableOnly<Body> = 0>
TestEntry test(std::string name, Body&& body, SourceLocation where = SourceLocation::current()) {
  TestEntry entry;
  entry.info = rows_detail::info_at(std::move(name), TestKind::Unit, where);
  entry.kind = EntryKind::Test;
  entry.test_callable =
      std::make_shared<rows_detail::CallableBody<std::decay_t<Body>>>(std::forward<Body>(body));
  return entry;
}

template <auto Body>
TestEntry test(std::string name, SourceLocation where) {
  return test(std::move(name), &test_entry<Body>, where);
}

// A benchmark: measured under --bench, run once as a test otherwise.
inline TestEntry bench(std::string name, BenchFn body,
                       SourceLocation where = SourceLocation::current()) {
  TestEntry entry;
  entry.info = rows_detail::info_at(std::move(name), TestKind::Unit, where);
  entry.kind = EntryKind::Bench;
  entry.bench_fn = body;
  return entry;
}

// The row, ignored unless --ignored or --include-ignored asks for it.
inline TestEntry ignored(TestEntry entry) {
  entry.info.ignore = true;
  entry.info.ignore_message.reset();
  return entry;
}

// The same, with the reason the reports show.
inline TestEntry ignored(TestEntry entry, std::string message) {
  entry.info.ignore = true;
  entry.info.ignore_message = std::move(message);
  return entry;
}

// The row's test passes only by failing.
inline TestEntry should_panic(TestEntry entry) {
  entry.info.should_panic = {ShouldPanicKind::Yes, {}};
  return entry;
}

// The same, and the failure's message must contain `expected`.
inline TestEntry should_panic(TestEntry entry, std::string expected) {
  entry.info.should_panic = {ShouldPanicKind::YesWithText, std::move(expected)};
  return entry;
}

// The row with another kind of test, which sets its time limits and how
// the JUnit report names it.
inline TestEntry of_kind(TestEntry entry, TestKind kind) {
  entry.info.test_kind = kind;
  return entry;
}

}  // namespace runner
