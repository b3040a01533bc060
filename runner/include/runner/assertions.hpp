// Assertions that show both values they compared. An assert_* check stops
// the test at once by failing it (runner::fail), at the caller's position;
// an expect_* check records the same message and lets the test go on, and
// the test fails once its body has returned.
//
//   runner::assert_eq(parse("12"), 12);
//   runner::assert_ne(name, "", "the name is set");
//   runner::expect_lt(elapsed, limit);
//
// A failed comparison reads
//
//   assertion `left == right` failed: <message>
//     left: <left>
//    right: <right>
//
// (": <message>" only when one is given), each value in its form by
// runner::show_value (runner/value_form.hpp).
//
// How values compare: two integers of any types by their values, as
// std::cmp_equal and std::cmp_less do, so -1 is less than 0u (bool and the
// character types as their integer values); two texts (std::string,
// std::string_view, char arrays, char pointers) by their characters, never
// by address, a null char pointer equal only to another and less than any
// text; everything else by its own operator (==, !=, <, <=, >, >=), which a
// check requires of its operands.
#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "runner/failure.hpp"
#include "runner/test_case.hpp"
#include "runner/value_form.hpp"

namespace runner {

namespace assertions_detail {

enum class Comparison { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

template <class L, class R>
inline constexpr bool both_integers = std::conjunction_v<std::is_integral<L>, std::is_integral<R>>;

template <class L, class R>
inline constexpr bool both_texts =
    std::conjunction_v<std::bool_constant<value_form_detail::is_text<L>>,
                       std::bool_constant<value_form_detail::is_text<R>>>;

template <Comparison C, class L, class R>
constexpr bool by_operator(const L& left, const R& right) {
  if constexpr (C == Comparison::Equal) {
    return static_cast<bool>(left == right);
  } else if constexpr (C == Comparison::NotEqual) {
    return static_cast<bool>(left != right);
  } else if constexpr (C == Comparison::Less) {
    return static_cast<bool>(left < right);
  } else if constexpr (C == Comparison::LessEqual) {
    return static_cast<bool>(left <= right);
  } else if constexpr (C == Comparison::Greater) {
    return static_cast<bool>(left > right);
  } else {
    return static_cast<bool>(left >= right);
  }
}

// Whether the operator of the comparison takes the two operands.
template <Comparison C, class L, class R>
concept HasOperator =
    (C == Comparison::Equal &&
     requires(const L& left, const R& right) { static_cast<bool>(left == right); }) ||
    (C == Comparison::NotEqual &&
     requires(const L& left, const R& right) { static_cast<bool>(left != right); }) ||
    (C == Comparison::Less &&
     requires(const L& left, const R& right) { static_cast<bool>(left < right); }) ||
    (C == Comparison::LessEqual &&
     requires(const L& left, const R& right) { static_cast<bool>(left <= right); }) ||
    (C == Comparison::Greater &&
     requires(const L& left, const R& right) { static_cast<bool>(left > right); }) ||
    (C == Comparison::GreaterEqual &&
     requires(const L& left, const R& right) { static_cast<bool>(left >= right); });

template <Comparison C, class L, class R>
concept Comparable = both_integers<L, R> || both_texts<L, R> || HasOperator<C, L, R>;

template <Comparison C, class L, class R>
constexpr bool holds(const L& left, const R& right) {
  if constexpr (both_integers<L, R>) {
    // Promoted first: std::cmp_equal takes neither bool nor the character
    // types.
    const auto l = +left;
    const auto r = +right;
    if constexpr (C == Comparison::Equal) {
      return std::cmp_equal(l, r);
    } else if constexpr (C == Comparison::NotEqual) {
      return std::cmp_not_equal(l, r);
    } else if constexpr (C == Comparison::Less) {
      return std::cmp_less(l, r);
    } else if constexpr (C == Comparison::LessEqual) {
      return std::cmp_less_equal(l, r);
    } else if constexpr (C == Comparison::Greater) {
      return std::cmp_greater(l, r);
    } else {
      return std::cmp_greater_equal(l, r);
    }
  } else if constexpr (both_texts<L, R>) {
    return by_operator<C>(value_form_detail::text_of(left), value_form_detail::text_of(right));
  } else {
    return by_operator<C>(left, right);
  }
}

// "assertion `left <op> right` failed[: <message>]\n  left: <left>\n right:
// <right>".
std::string comparison_message(Comparison comparison, std::string_view left, std::string_view right,
                               std::optional<std::string_view> message);

// What an expect_* check does with its message: records it for the calling
// thread's test, or, where no test can take it (a thread the runner did not
// start for a test, or one that goes on after its test ended), fails as the
// assert_* check would.
void record_failed_check(std::string message, const SourceLocation& where);

enum class OnFailure { Stop, Record };

template <Comparison C, class L, class R>
void check(OnFailure on_failure, const L& left, const R& right,
           std::optional<std::string_view> message, const SourceLocation& where) {
  if (holds<C>(left, right)) [[likely]]
    return;
  std::string text = comparison_message(C, show_value(left), show_value(right), message);
  if (on_failure == OnFailure::Stop) fail(std::move(text), where);
  record_failed_check(std::move(text), where);
}

// "assertion failed: <message>", thrown or recorded.
void condition_failed(OnFailure on_failure, std::string_view message, const SourceLocation& where);

}  // namespace assertions_detail

// ---- Checks that stop the test ----

// Fails unless left == right.
template <class L, class R>
requires assertions_detail::Comparable<assertions_detail::Comparison::Equal, L, R>
void assert_eq(const L& left, const R& right, SourceLocation where = SourceLocation::current()) {
  assertions_detail::check<assertions_detail::Comparison::Equal>(assertions_detail::OnFailure::Stop,
                                                                 left, right, std::nullopt, where);
}

template <class L, class R>
requires assertions_detail::Comparable<assertions_detail::Comparison::Equal, L, R>
void assert_eq(const L& left, const R& right, std::string_view message,
               SourceLocation where = SourceLocation::current()) {
  assertions_detail::check<assertions_detail::Comparison::Equal>(assertions_detail::OnFailure::Stop,
                                                                 left, right, message, where);
}

// Fails unless left != right.
template <class L, class R>
requires assertions_detail::Comparable<assertions_detail::Comparison::NotEqual, L, R>
void assert_ne(const L& left, const R& right, SourceLocation where = SourceLocation::current()) {
  assertions_detail::check<assertions_detail::Comparison::NotEqual>(
      assertions_detail::OnFailure::Stop, left, right, std::nullopt, where);
}

template <class L, class R>
requires assertions_detail::Comparable<assertions_detail::Comparison::NotEqual, L, R>
void assert_ne(const L& left, const R& right, std::string_view message,
               SourceLocation where = SourceLocation::current()) {
  assertions_detail::check<assertions_detail::Comparison::NotEqual>(
      assertions_detail::OnFailure::Stop, left, right, message, where);
}

// Fails unless left < right.
template <class L, class R>
requires assertions_detail::Comparable<assertions_detail::Comparison::Less, L, R>
void assert_lt(const L& left, const R& right, SourceLocation where = SourceLocation::current()) {
  assertions_detail::check<assertions_detail::Comparison::Less>(assertions_detail::OnFailure::Stop,
                                                                left, right, std::nullopt, where);
}

template <class L, class R>
requires assertions_detail::Comparable<assertions_detail::Comparison::Less, L, R>
void assert_lt(const L& left, const R& right, std::string_view message,
               SourceLocation where = SourceLocation::current()) {
  assertions_detail::check<assertions_detail::Comparison::Less>(assertions_detail::OnFailure::Stop,
                                                                left, right, message, where);
}

// Fails unless left <= right.
template <class L, class R>
requires assertions_detail::Comparable<assertions_detail::Comparison::LessEqual, L, R>
void assert_le(const L& left, const R& right, SourceLocation where = SourceLocation::current()) {
  assertions_detail::check<assertions_detail::Comparison::LessEqual>(
      assertions_detail::OnFailure::Stop, left, right, std::nullopt, where);
}

template <class L, class R>
requires assertions_detail::Comparable<assertions_detail::Comparison::LessEqual, L, R>
void assert_le(const L& left, const R& right, std::string_view message,
               SourceLocation where = SourceLocation::current()) {
  assertions_detail::check<assertions_detail::Comparison::LessEqual>(
      assertions_detail::OnFailure::Stop, left, right, message, where);
}

// Fails unless left > right.
template <class L, class R>
requires assertions_detail::Comparable<assertions_detail::Comparison::Greater, L, R>
void assert_gt(const L& left, const R& right, SourceLocation where = SourceLocation::current()) {
  assertions_detail::check<assertions_detail::Comparison::Greater>(
      assertions_detail::OnFailure::Stop, left, right, std::nullopt, where);
}

template <class L, class R>
requires assertions_detail::Comparable<assertions_detail::Comparison::Greater, L, R>
void assert_gt(const L& left, const R& right, std::string_view message,
               SourceLocation where = SourceLocation::current()) {
  assertions_detail::check<assertions_detail::Comparison::Greater>(
      assertions_detail::OnFailure::Stop, left, right, message, where);
}

// Fails unless left >= right.
template <class L, class R>
requires assertions_detail::Comparable<assertions_detail::Comparison::GreaterEqual, L, R>
void assert_ge(const L& left, const R& right, SourceLocation where = SourceLocation::current()) {
  assertions_detail::check<assertions_detail::Comparison::GreaterEqual>(
      assertions_detail::OnFailure::Stop, left, right, std::nullopt, where);
}

template <class L, class R>
requires assertions_detail::Comparable<assertions_detail::Comparison::GreaterEqual, L, R>
void assert_ge(const L& left, const R& right, std::string_view message,
               SourceLocation where = SourceLocation::current()) {
  assertions_detail::check<assertions_detail::Comparison::GreaterEqual>(
      assertions_detail::OnFailure::Stop, left, right, message, where);
}

// Fails with "assertion failed: <message>" unless the condition holds.
inline void assert_true(bool condition, std::string_view message,
                        SourceLocation where = SourceLocation::current()) {
  if (!condition) [[unlikely]] {
    assertions_detail::condition_failed(assertions_detail::OnFailure::Stop, message, where);
  }
}

// ---- Checks that go on ----
//
// The same checks with the same messages, recorded instead of thrown: the
// test goes on, and when its body returns with checks recorded it fails
// once, reported at the first recorded check, with every recorded message in
// the order recorded, a blank line between two. A failure the test raises
// after checks were recorded (runner::fail, an exception, a returned
// failure message) is reported there too, its message after theirs. Threads
// started with runner::spawn_thread record into their test's checks. A
// check on a thread that runs no test, or after its test has ended, fails
// at once as assert_* does.

template <class L, class R>
requires assertions_detail::Comparable<assertions_detail::Comparison::Equal, L, R>
void expect_eq(const L& left, const R& right, SourceLocation where = SourceLocation::current()) {
  assertions_detail::check<assertions_detail::Comparison::Equal>(
      assertions_detail::OnFailure::Record, left, right, std::nullopt, where);
}

template <class L, class R>
requires assertions_detail::Comparable<assertions_detail::Comparison::Equal, L, R>
void expect_eq(const L& left, const R& right, std::string_view message,
               SourceLocation where = SourceLocation::current()) {
  assertions_detail::check<assertions_detail::Comparison::Equal>(
      assertions_detail::OnFailure::Record, left, right, message, where);
}

template <class L, class R>
requires assertions_detail::Comparable<assertions_detail::Comparison::NotEqual, L, R>
void expect_ne(const L& left, const R& right, SourceLocation where = SourceLocation::current()) {
  assertions_detail::check<assertions_detail::Comparison::NotEqual>(
      assertions_detail::OnFailure::Record, left, right, std::nullopt, where);
}

template <class L, class R>
requires assertions_detail::Comparable<assertions_detail::Comparison::NotEqual, L, R>
void expect_ne(const L& left, const R& right, std::string_view message,
               SourceLocation where = SourceLocation::current()) {
  assertions_detail::check<assertions_detail::Comparison::NotEqual>(
      assertions_detail::OnFailure::Record, left, right, message, where);
}

template <class L, class R>
requires assertions_detail::Comparable<assertions_detail::Comparison::Less, L, R>
void expect_lt(const L& left, const R& right, SourceLocation where = SourceLocation::current()) {
  assertions_detail::check<assertions_detail::Comparison::Less>(
      assertions_detail::OnFailure::Record, left, right, std::nullopt, where);
}

template <class L, class R>
requires assertions_detail::Comparable<assertions_detail::Comparison::Less, L, R>
void expect_lt(const L& left, const R& right, std::string_view message,
               SourceLocation where = SourceLocation::current()) {
  assertions_detail::check<assertions_detail::Comparison::Less>(
      assertions_detail::OnFailure::Record, left, right, message, where);
}

template <class L, class R>
requires assertions_detail::Comparable<assertions_detail::Comparison::LessEqual, L, R>
void expect_le(const L& left, const R& right, SourceLocation where = SourceLocation::current()) {
  assertions_detail::check<assertions_detail::Comparison::LessEqual>(
      assertions_detail::OnFailure::Record, left, right, std::nullopt, where);
}

template <class L, class R>
requires assertions_detail::Comparable<assertions_detail::Comparison::LessEqual, L, R>
void expect_le(const L& left, const R& right, std::string_view message,
               SourceLocation where = SourceLocation::current()) {
  assertions_detail::check<assertions_detail::Comparison::LessEqual>(
      assertions_detail::OnFailure::Record, left, right, message, where);
}

template <class L, class R>
requires assertions_detail::Comparable<assertions_detail::Comparison::Greater, L, R>
void expect_gt(const L& left, const R& right, SourceLocation where = SourceLocation::current()) {
  assertions_detail::check<assertions_detail::Comparison::Greater>(
      assertions_detail::OnFailure::Record, left, right, std::nullopt, where);
}

template <class L, class R>
requires assertions_detail::Comparable<assertions_detail::Comparison::Greater, L, R>
void expect_gt(const L& left, const R& right, std::string_view message,
               SourceLocation where = SourceLocation::current()) {
  assertions_detail::check<assertions_detail::Comparison::Greater>(
      assertions_detail::OnFailure::Record, left, right, message, where);
}

template <class L, class R>
requires assertions_detail::Comparable<assertions_detail::Comparison::GreaterEqual, L, R>
void expect_ge(const L& left, const R& right, SourceLocation where = SourceLocation::current()) {
  assertions_detail::check<assertions_detail::Comparison::GreaterEqual>(
      assertions_detail::OnFailure::Record, left, right, std::nullopt, where);
}

template <class L, class R>
requires assertions_detail::Comparable<assertions_detail::Comparison::GreaterEqual, L, R>
void expect_ge(const L& left, const R& right, std::string_view message,
               SourceLocation where = SourceLocation::current()) {
  assertions_detail::check<assertions_detail::Comparison::GreaterEqual>(
      assertions_detail::OnFailure::Record, left, right, message, where);
}

// Records "assertion failed: <message>" unless the condition holds.
inline void expect_true(bool condition, std::string_view message,
                        SourceLocation where = SourceLocation::current()) {
  if (!condition) [[unlikely]] {
    assertions_detail::condition_failed(assertions_detail::OnFailure::Record, message, where);
  }
}

}  // namespace runner
