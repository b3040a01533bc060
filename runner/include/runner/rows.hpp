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
// The runner never sorts: write the rows in name order.
#pragma once

#include <cstdint>
#include <string>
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

}  // namespace rows_detail

// A unit test running `Body`: a function with no arguments that returns
// void, an integer status (0 passes) or TestResult, and fails by throwing.
template <auto Body>
TestEntry test(std::string name, SourceLocation where = SourceLocation::current());

// A unit test running `fn`: for tables built from data.
inline TestEntry test(std::string name, TestFn fn,
                      SourceLocation where = SourceLocation::current()) {
  TestEntry entry;
  entry.info = rows_detail::info_at(std::move(name), TestKind::Unit, where);
  entry.kind = EntryKind::Test;
  entry.test_fn = fn;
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
