// How a value reads in a failure message: runner::show_value gives the text
// the assertions show for each of the two values they compared, and
// runner::ValueForm is where a suite teaches it a type of its own.
//
//   runner::show_value(-3)                           -3
//   runner::show_value(std::string("a\"b\n"))        "a\"b\n"
//   runner::show_value(std::vector<std::uint8_t>{111, 107, 10})   [111, 107, 10]
//   runner::show_value(std::pair{1, std::optional<int>()})        (1, nullopt)
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace runner {

// The form of a value of type T, without const or reference. The built-in
// forms, tried in this order:
//   bool                        true, false
//   char                        'a', with the escapes of quoted text ('\n',
//                               '\'', '\u{7f}'); a byte above 0x7F as '\x{ff}'
//   other integers              decimal, "-" when negative (signed and
//                               unsigned char, wchar_t and charN_t included)
//   float, double, long double  the shortest text that reads back as the
//                               same value ("0.1", "1e+300", "inf", "nan")
//   nullptr, std::nullopt       nullptr, nullopt
//   text: std::string, std::string_view, char arrays, char pointers and
//   whatever converts to std::string_view
//                               in double quotes, quotes, backslashes and
//                               characters that are not printable escaped
//                               ("\n", "\u{1b}"), bytes that are not UTF-8
//                               as U+FFFD; a null char pointer as nullptr
//   std::optional               its value's form, or nullopt
//   std::pair, std::tuple       (a, b)
//   other pointers              nullptr, or the address in hexadecimal
//   a type with operator<<      what it writes
//   ranges (anything with begin and end, the byte sequences included)
//                               [a, b, c], each element in its own form:
//                               std::vector<std::uint8_t>{111, 107, 10}
//                               gives [111, 107, 10]
//   enumerations                their underlying value (std::byte: decimal)
//   anything else               <value of N bytes>
//
// For a type of your own, an operator<< is enough. Where you cannot give
// one, or want another form in messages, specialise ValueForm for the plain
// type with a static show function that returns the text:
//
//   template <>
//   struct runner::ValueForm<Money> {
//     static std::string show(const Money& money) { return money.text(); }
//   };
//
// The specialisation is used wherever the type appears: alone, in a range,
// an optional, a pair or a tuple.
template <class T>
struct ValueForm;

// The form of `value` by ValueForm.
template <class T>
std::string show_value(const T& value);

namespace value_form_detail {

// The base of the built-in form: its elements are written in place.
struct BuiltIn {};

void append_character(std::string& out, char value);
void append_signed(std::string& out, long long value);
void append_unsigned(std::string& out, unsigned long long value);
void append_floating(std::string& out, float value);
void append_floating(std::string& out, double value);
void append_floating(std::string& out, long double value);
void append_text(std::string& out, std::string_view text);
void append_address(std::string& out, const void* address);
void append_placeholder(std::string& out, std::size_t size);
// Writes `value` through `write`, which calls its operator<<.
void append_streamed(std::string& out, void (*write)(std::ostream&, const void*),
                     const void* value);

template <class T>
inline constexpr bool is_char_pointer = std::is_same_v<T, char*> || std::is_same_v<T, const char*>;

template <class T>
inline constexpr bool is_char_array =
    std::rank_v<T> == 1 && std::is_same_v<std::remove_cv_t<std::remove_extent_t<T>>, char>;

// Text as the assertions compare it: by its characters, not by address.
template <class T>
inline constexpr bool is_text = is_char_pointer<T> || is_char_array<T> ||
                                (std::is_convertible_v<const T&, std::string_view> &&
                                 !std::is_same_v<T, std::nullptr_t>);

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

template <class T>
struct is_pair_or_tuple : std::false_type {};
template <class A, class B>
struct is_pair_or_tuple<std::pair<A, B>> : std::true_type {};
template <class... Ts>
struct is_pair_or_tuple<std::tuple<Ts...>> : std::true_type {};

template <class T>
concept Streamable = requires(std::ostream& stream, const T& value) {
  stream << value;
};

// A type whose operator<< writes it. An array, a function or a member
// pointer would be written as an address or as a bool instead.
template <class T>
concept WritesItself =
    Streamable<T> && !std::is_pointer_v<T> && !std::is_member_pointer_v<T> && !std::is_array_v<T>;

// Ranges found the way a range-for finds them: members or free functions.
namespace lookup {
using std::begin;
using std::end;
template <class T>
concept Iterable = requires(const T& value) {
  begin(value) != end(value);
  *begin(value);
};
template <class T>
auto first(const T& value) {
  return begin(value);
}
template <class T>
auto last(const T& value) {
  return end(value);
}
}  // namespace lookup

// The text of a text value; nothing for a null char pointer.
template <class T>
std::optional<std::string_view> text_of(const T& value) {
  if constexpr (is_char_pointer<T>) {
    if (value == nullptr) return std::nullopt;
    return std::string_view(value);
  } else if constexpr (is_char_array<T>) {
    // Up to the first NUL, or the whole array when it holds none.
    std::size_t length = 0;
    while (length < std::extent_v<T> && value[length] != '\0') ++length;
    return std::string_view(value, length);
  } else {
    return std::string_view(value);
  }
}

template <class T>
void append_value(std::string& out, const T& value);

template <class Tuple, std::size_t... I>
void append_elements(std::string& out, const Tuple& tuple, std::index_sequence<I...>) {
  const char* separator = "";
  ((out += separator, append_value(out, std::get<I>(tuple)), separator = ", "), ...);
}

template <class T>
void append_built_in(std::string& out, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::is_same_v<T, char>) {
    append_character(out, value);
  } else if constexpr (std::is_integral_v<T> && sizeof(T) <= sizeof(long long)) {
    if constexpr (std::is_signed_v<T>) {
      append_signed(out, static_cast<long long>(value));
    } else {
      append_unsigned(out, static_cast<unsigned long long>(value));
    }
  } else if constexpr (std::is_floating_point_v<T>) {
    append_floating(out, value);
  } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
    out += "nullptr";
  } else if constexpr (std::is_same_v<T, std::nullopt_t>) {
    out += "nullopt";
  } else if constexpr (is_text<T>) {
    if (const std::optional<std::string_view> text = text_of(value)) {
      append_text(out, *text);
    } else {
      out += "nullptr";
    }
  } else if constexpr (is_optional<T>::value) {
    if (value) {
      append_value(out, *value);
    } else {
      out += "nullopt";
    }
  } else if constexpr (is_pair_or_tuple<T>::value) {
    out += '(';
    if constexpr (std::tuple_size_v<T> != 0) {
      append_elements(out, value, std::make_index_sequence<std::tuple_size_v<T>>());
    }
    out += ')';
  } else if constexpr (std::is_pointer_v<T> && !std::is_function_v<std::remove_pointer_t<T>>) {
    if (value == nullptr) {
      out += "nullptr";
    } else {
      append_address(out, const_cast<const void*>(static_cast<const volatile void*>(value)));
    }
  } else if constexpr (WritesItself<T>) {
    append_streamed(
        out, [](std::ostream& stream, const void* raw) { stream << *static_cast<const T*>(raw); },
        &value);
  } else if constexpr (lookup::Iterable<T>) {
    using Element = std::remove_cvref_t<decltype(*lookup::first(value))>;
    if constexpr (std::is_same_v<Element, T>) {
      // A range of itself would be shown without end.
      append_placeholder(out, sizeof(T));
    } else {
      out += '[';
      bool first = true;
      for (auto at = lookup::first(value), end = lookup::last(value); at != end; ++at) {
        if (!first) out += ", ";
        first = false;
        append_value<Element>(out, *at);
      }
      out += ']';
    }
  } else if constexpr (std::is_enum_v<T>) {
    append_built_in(out, static_cast<std::underlying_type_t<T>>(value));
  } else {
    append_placeholder(out, sizeof(T));
  }
}

// A suite's own form for T when it has one, else the built-in form in place.
template <class T>
void append_value(std::string& out, const T& value) {
  if constexpr (std::is_base_of_v<BuiltIn, ValueForm<T>>) {
    append_built_in(out, value);
  } else {
    static_assert(std::is_convertible_v<decltype(ValueForm<T>::show(value)), std::string_view>,
                  "runner::ValueForm<T>::show(const T&) must be static and give text");
    out += std::string_view(ValueForm<T>::show(value));
  }
}

}  // namespace value_form_detail

template <class T>
struct ValueForm : value_form_detail::BuiltIn {
  static std::string show(const T& value) {
    std::string out;
    value_form_detail::append_built_in(out, value);
    return out;
  }
};

template <class T>
std::string show_value(const T& value) {
  std::string out;
  value_form_detail::append_value(out, value);
  return out;
}

}  // namespace runner
