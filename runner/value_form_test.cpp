/*
 * Checks the text that show_value gives for values of many types, with one test for each family of
 * types. A test builds a table of FormRow entries, whose shown text is computed while the table is
 * built, and passes it to expect_forms for comparison. The small types declared first cover the
 * choice between forms: a ValueForm specialization, a stream operator, an enumeration's number, or
 * only the size in bytes.
 */
#include "runner/value_form.hpp"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <list>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace value_form_test {

// A type with an operator<<.
struct Point {
  int x;
  int y;
};

std::ostream& operator<<(std::ostream& stream, const Point& point) {
  return stream << "Point(" << point.x << ", " << point.y << ")";
}

// A type with its own form in messages, which wins over its operator<<.
struct Money {
  long long cents;
};

// No expected row contains this text, so the Money rows fail if show_value ever prefers the
// operator to the specialization.
std::ostream& operator<<(std::ostream& stream, const Money&) { return stream << "never used"; }

// Types with no form of their own.
struct Opaque {
  // Two 32-bit members give the 8 bytes that the expected placeholder states.
  std::int32_t a;
  std::int32_t b;
};

struct Tiny {
  // A single byte, for the singular "byte" in the placeholder.
  char c;
};

// The underlying type is as small as a character, yet Blue must come out as the number 200.
enum class Colour : std::uint8_t { Red = 3, Blue = 200 };
enum Plain { kFirst, kSecond };
// A negative enumerator shows whether the sign survives the way through the underlying type.
enum class Signed : std::int16_t { Low = -5 };

enum class Shown { On };
// The operator takes precedence over the number here: without it, On would be shown as 0.
std::ostream& operator<<(std::ostream& stream, Shown) { return stream << "Shown::On"; }

}  // namespace value_form_test

// This must stand before the first use of show_value with a Money: specializing a template for a
// type after it has been implicitly instantiated for that type is ill-formed.
template <>
struct runner::ValueForm<value_form_test::Money> {
  static std::string show(const value_form_test::Money& money) {
    return std::to_string(money.cents / 100) + "." + std::to_string(money.cents % 100) + " EUR";
  }
};

namespace runner {
namespace {

using namespace value_form_test;

// `shown` is a finished string, so rows about values of quite different types fit into one table.
// `what` only labels the row in a failure message.
struct FormRow {
  const char* what;
  std::string shown;
  std::string expected;
};

// Works out the expected address without calling the code under test. std::to_chars writes
// lower-case digits with neither prefix nor leading zeros, so "0x" is added here; 32 characters
// are ample, as a 64-bit address has at most 16 hexadecimal digits.
std::string hex_address(const void* address) {
  char digits[32];
  const auto end =
      std::to_chars(digits, digits + sizeof digits, reinterpret_cast<std::uintptr_t>(address), 16)
          .ptr;
  return "0x" + std::string(digits, end);
}

void expect_forms(const std::vector<FormRow>& rows) {
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports all the rows that differ.
  for (const FormRow& row : rows) EXPECT_EQ(row.shown, row.expected) << row.what;
}

TEST(ShowValue, IntegersInDecimal) {
  expect_forms({
      {"int", show_value(42), "42"},
      {"negative", show_value(-3), "-3"},
      {"zero", show_value(0), "0"},
      {"short", show_value(static_cast<short>(-7)), "-7"},
      {"smallest long long", show_value(std::numeric_limits<long long>::min()),
       "-9223372036854775808"},
      {"largest unsigned 64", show_value(std::numeric_limits<std::uint64_t>::max()),
       "18446744073709551615"},
      {"unsigned char", show_value(static_cast<unsigned char>(200)), "200"},
      {"signed char", show_value(static_cast<signed char>(-5)), "-5"},
      {"std::int8_t", show_value(std::int8_t{-128}), "-128"},
      {"std::size_t", show_value(std::size_t{7}), "7"},
      {"wchar_t", show_value(L'a'), "97"},
      {"char16_t", show_value(u'\u00e9'), "233"},
      {"char32_t", show_value(U'\U0001F600'), "128512"},
      {"char8_t", show_value(u8'a'), "97"},
  });
}

TEST(ShowValue, BoolsAndCharacters) {
  expect_forms({
      {"true", show_value(true), "true"},
      {"false", show_value(false), "false"},
      {"letter", show_value('a'), "'a'"},
      {"space", show_value(' '), "' '"},
      {"line feed", show_value('\n'), R"('\n')"},
      {"carriage return", show_value('\r'), R"('\r')"},
      {"tab", show_value('\t'), R"('\t')"},
      {"NUL", show_value('\0'), R"('\0')"},
      {"single quote escaped", show_value('\''), R"('\'')"},
      {"double quote as it is", show_value('"'), R"('"')"},
      {"backslash", show_value('\\'), R"('\\')"},
      {"escape control", show_value('\x1b'), R"('\u{1b}')"},
      {"delete", show_value('\x7f'), R"('\u{7f}')"},
      {"byte above ASCII", show_value('\xff'), R"('\x{ff}')"},
  });
}

// The sum 0.1 + 0.2 needs 17 digits to read back as the same double, while 1.0f / 3.0f needs only
// 8 to read back as the same float. Widening the float to double first would show digits that it
// never had.
TEST(ShowValue, FloatingPointShortestThatReadsBack) {
  expect_forms({
      {"tenth", show_value(0.1), "0.1"},
      {"whole", show_value(2.0), "2"},
      {"half", show_value(1.5), "1.5"},
      {"negative zero", show_value(-0.0), "-0"},
      {"sum that is not 0.3", show_value(0.1 + 0.2), "0.30000000000000004"},
      {"large: an exponent is shorter", show_value(1e300), "1e+300"},
      {"small", show_value(1e-7), "1e-07"},
      {"positional when shorter", show_value(123456.0), "123456"},
      {"infinity", show_value(std::numeric_limits<double>::infinity()), "inf"},
      {"minus infinity", show_value(-std::numeric_limits<double>::infinity()), "-inf"},
      {"not a number", show_value(std::numeric_limits<double>::quiet_NaN()), "nan"},
      {"float: its own shortest", show_value(0.1f), "0.1"},
      {"float: not the double's digits", show_value(1.0f / 3.0f), "0.33333334"},
      {"long double", show_value(0.5L), "0.5"},
  });
}

TEST(ShowValue, TextInDoubleQuotesWithEscapes) {
  // Both kinds of null character pointer must give nullptr without quotes, which tells them apart
  // from a text that reads "nullptr".
  const char* null_text = nullptr;
  char* mutable_text = nullptr;
  // With no NUL at the end, treating this array as a C string would read past it; the form has to
  // stop at the bound of 3.
  const char unterminated[3] = {'a', 'b', 'c'};
  // The array has 6 elements: a, b, NUL, c, d and the literal's own NUL. Only the 2 before the
  // first NUL are shown.
  const char with_nul[] = "ab\0cd";
  // The explicit length in std::string("a\0b", 3) keeps the NUL and the b, which construction from
  // the bare literal would drop. A std::string is then shown whole, unlike an array.
  expect_forms({
      {"std::string", show_value(std::string("ok")), R"("ok")"},
      {"std::string_view", show_value(std::string_view("ok")), R"("ok")"},
      {"char pointer", show_value(static_cast<const char*>("ok")), R"("ok")"},
      {"literal", show_value("ok"), R"("ok")"},
      {"empty", show_value(std::string()), R"("")"},
      {"escapes", show_value(std::string("a\"b\\c\n\r\t", 8)), R"("a\"b\\c\n\r\t")"},
      {"NUL inside a string", show_value(std::string("a\0b", 3)), R"("a\0b")"},
      {"controls", show_value(std::string("\x01\x1b\x7f")), R"("\u{1}\u{1b}\u{7f}")"},
      {"UTF-8 as it is", show_value(std::string("caf\xC3\xA9")), "\"caf\xC3\xA9\""},
      {"invalid UTF-8 as U+FFFD", show_value(std::string("a\xFF")), "\"a\xEF\xBF\xBD\""},
      {"null char pointer", show_value(null_text), "nullptr"},
      {"null mutable char pointer", show_value(mutable_text), "nullptr"},
      {"array without NUL: all of it", show_value(unterminated), R"("abc")"},
      {"array: up to its first NUL", show_value(with_nul), R"("ab")"},
  });
}

// Elements take the form of their own type, so unsigned bytes are numbers while chars keep their
// quotes. Order is that of iteration: the set built from 3 and 1 gives [1, 3]. std::vector<bool>
// hands out proxy objects instead of bool references, and these must read as true and false too.
TEST(ShowValue, ByteSequencesAndRangesInBrackets) {
  // The span in the table does not own its bytes, so they live in a named vector.
  const std::vector<std::byte> raw = {std::byte{0}, std::byte{255}};
  const int numbers[] = {1, -2, 3};
  expect_forms({
      {"bytes", show_value(std::vector<std::uint8_t>{111, 107, 10}), "[111, 107, 10]"},
      {"no bytes", show_value(std::vector<std::uint8_t>{}), "[]"},
      {"span of std::byte", show_value(std::span<const std::byte>(raw)), "[0, 255]"},
      {"array of unsigned char", show_value(std::array<unsigned char, 2>{9, 200}), "[9, 200]"},
      {"ints", show_value(std::vector<int>{1, -2, 3}), "[1, -2, 3]"},
      {"C array", show_value(numbers), "[1, -2, 3]"},
      {"texts", show_value(std::vector<std::string>{"a", "b\n"}), R"(["a", "b\n"])"},
      {"chars", show_value(std::vector<char>{'o', 'k'}), "['o', 'k']"},
      {"bools", show_value(std::vector<bool>{true, false}), "[true, false]"},
      {"nested", show_value(std::vector<std::vector<int>>{{1}, {}}), "[[1], []]"},
      {"set", show_value(std::set<int>{3, 1}), "[1, 3]"},
      {"list", show_value(std::list<double>{0.5}), "[0.5]"},
      {"map: pairs", show_value(std::map<int, std::string>{{1, "a"}, {2, "b"}}),
       R"([(1, "a"), (2, "b")])"},
  });
}

// An optional with a value looks just like the value, with nothing around it, and only an empty
// one says nullopt. A tuple of one element has no trailing comma.
TEST(ShowValue, OptionalsPairsAndTuples) {
  expect_forms({
      {"optional with a value", show_value(std::optional<int>(3)), "3"},
      {"empty optional", show_value(std::optional<int>()), "nullopt"},
      {"optional text", show_value(std::optional<std::string>("x")), R"("x")"},
      {"nullopt", show_value(std::nullopt), "nullopt"},
      {"pair", show_value(std::pair<int, std::string>(1, "a")), R"((1, "a"))"},
      {"tuple", show_value(std::tuple<int, double, bool>(1, 2.5, true)), "(1, 2.5, true)"},
      {"empty tuple", show_value(std::tuple<>()), "()"},
      {"one-tuple", show_value(std::tuple<char>('x')), "('x')"},
      {"nesting", show_value(std::pair<std::optional<int>, std::vector<int>>(std::nullopt, {1})),
       "(nullopt, [1])"},
  });
}

TEST(ShowValue, PointersStreamsEnumerationsAndTheRest) {
  const int number = 5;
  const int* null_pointer = nullptr;
  // A function pointer does not convert to const void*, so even a null one is expected to get the
  // size placeholder and not "nullptr".
  void (*function)() = nullptr;
  expect_forms({
      {"nullptr", show_value(nullptr), "nullptr"},
      {"null pointer", show_value(null_pointer), "nullptr"},
      {"pointer: its address", show_value(&number), hex_address(&number)},
      {"operator<<", show_value(Point{1, -2}), "Point(1, -2)"},
      {"operator<< inside a range", show_value(std::vector<Point>{{0, 0}}), "[Point(0, 0)]"},
      {"a path writes itself quoted", show_value(std::filesystem::path("a/b")), R"("a/b")"},
      {"scoped enumeration", show_value(Colour::Blue), "200"},
      {"signed underlying type", show_value(Signed::Low), "-5"},
      {"plain enumeration", show_value(kSecond), "1"},
      {"enumeration with operator<<", show_value(Shown::On), "Shown::On"},
      {"std::byte", show_value(std::byte{7}), "7"},
      {"no form: its size", show_value(Opaque{1, 2}), "<value of 8 bytes>"},
      {"one byte", show_value(Tiny{'a'}), "<value of 1 byte>"},
      {"function pointer", show_value(function),
       "<value of " + std::to_string(sizeof function) + " bytes>"},
  });
}

// For 1250 cents the specialization gives 1250 / 100 = 12 and a remainder of 50, so "12.50 EUR".
// The other rows check that containers look up the same form for their elements, and that const
// does not hide it.
TEST(ShowValue, ASuitesOwnFormWinsWhereverTheTypeStands) {
  expect_forms({
      {"alone", show_value(Money{1250}), "12.50 EUR"},
      {"in a range", show_value(std::vector<Money>{{100}, {5}}), "[1.0 EUR, 0.5 EUR]"},
      {"in an optional", show_value(std::optional<Money>(Money{300})), "3.0 EUR"},
      {"in a pair", show_value(std::pair<Money, int>(Money{200}, 1)), "(2.0 EUR, 1)"},
      {"const", show_value(static_cast<const Money&>(Money{100})), "1.0 EUR"},
  });
}

}  // namespace
}  // namespace runner
