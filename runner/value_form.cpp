#include "runner/value_form.hpp"

#include <charconv>
#include <cstdint>
#include <sstream>

#include "runner/number_forms.hpp"
#include "runner/text.hpp"

namespace runner::value_form_detail {
namespace {

constexpr char kHex[] = "0123456789abcdef";

template <class Integer>
void append_decimal(std::string& out, Integer value) {
  char buffer[24];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)error;  // 24 characters hold every 64-bit integer with its sign
  out.append(buffer, end);
}

}  // namespace

void append_character(std::string& out, char value) {
  const auto byte = static_cast<unsigned char>(value);
  out += '\'';
  if (value == '\'') {
    out += "\\'";
  } else if (value == '"') {
    out += '"';
  } else if (byte >= 0x80) {
    // Half of a character at most: no code point to show.
    out += "\\x{";
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
    out += '}';
  } else {
    // Quoted text escapes an ASCII character as a character literal does,
    // but for the quote, which differs.
    const std::string quoted = quoted_text(std::string_view(&value, 1));
    out.append(quoted, 1, quoted.size() - 2);
  }
  out += '\'';
}

void append_signed(std::string& out, long long value) { append_decimal(out, value); }

void append_unsigned(std::string& out, unsigned long long value) { append_decimal(out, value); }

void append_floating(std::string& out, float value) { out += shortest_text(value); }

void append_floating(std::string& out, double value) { out += shortest_text(value); }

void append_floating(std::string& out, long double value) { out += shortest_text(value); }

void append_text(std::string& out, std::string_view text) { out += quoted_text(text); }

void append_address(std::string& out, const void* address) {
  char buffer[2 + 2 * sizeof(std::uintptr_t)];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, reinterpret_cast<std::uintptr_t>(address), 16);
  (void)error;  // the buffer holds every address
  out += "0x";
  out.append(buffer, end);
}

void append_placeholder(std::string& out, std::size_t size) {
  out += "<value of ";
  append_decimal(out, size);
  out += size == 1 ? " byte>" : " bytes>";
}

void append_streamed(std::string& out, void (*write)(std::ostream&, const void*),
                     const void* value) {
  std::ostringstream stream;
  write(stream, value);
  out += std::move(stream).str();
}

}  // namespace runner::value_form_detail
