// Fuzzes the JSON text escaper: a strict JSON string reader reads the escaped
// text back to the decoded input; bytes that are not UTF-8 pass through
// json_escape unchanged; the escaped text holds no control byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "runner/report_escaping.hpp"
#include "runner/text.hpp"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void append_utf8(std::string& out, std::uint32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | code_point >> 6);
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | code_point >> 12);
    out += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code_point >> 18);
    out += static_cast<char>(0x80 | (code_point >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

std::optional<std::uint32_t> hex4(std::string_view text, std::size_t at) {
  if (at + 4 > text.size()) return std::nullopt;
  std::uint32_t value = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const char c = text[i];
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value << 4 | digit;
  }
  return value;
}

// Reads one JSON string literal that must fill the whole text, as a JSON
// reader does: no raw control characters, only the escapes JSON defines,
// surrogate escapes only in pairs. With strict set the text must also be
// UTF-8; without it, other bytes are taken as they stand.
std::optional<std::string> read_json_string(std::string_view literal, bool strict) {
  if (strict && !runner::is_valid_utf8(literal)) return std::nullopt;
  if (literal.size() < 2 || literal.front() != '"' || literal.back() != '"') return std::nullopt;
  const std::string_view body = literal.substr(1, literal.size() - 2);
  std::string value;
  for (std::size_t at = 0; at < body.size();) {
    const auto byte = static_cast<std::uint8_t>(body[at]);
    if (byte < 0x20 || byte == '"') return std::nullopt;
    if (byte != '\\') {
      value += body[at++];
      continue;
    }
    if (at + 1 >= body.size()) return std::nullopt;
    const char kind = body[at + 1];
    at += 2;
    switch (kind) {
      case '"': value += '"'; continue;
      case '\\': value += '\\'; continue;
      case '/': value += '/'; continue;
      case 'b': value += '\b'; continue;
      case 'f': value += '\f'; continue;
      case 'n': value += '\n'; continue;
      case 'r': value += '\r'; continue;
      case 't': value += '\t'; continue;
      case 'u': break;
      default: return std::nullopt;
    }
    std::optional<std::uint32_t> unit = hex4(body, at);
    if (!unit) return std::nullopt;
    at += 4;
    std::uint32_t code_point = *unit;
    if (code_point >= 0xDC00 && code_point <= 0xDFFF) return std::nullopt;
    if (code_point >= 0xD800 && code_point <= 0xDBFF) {
      if (body.substr(at, 2) != "\\u") return std::nullopt;
      const std::optional<std::uint32_t> low = hex4(body, at + 2);
      if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
      at += 6;
      code_point = 0x10000 + ((code_point - 0xD800) << 10) + (*low - 0xDC00);
    }
    append_utf8(value, code_point);
  }
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // What the reports write: any bytes, decoded, then escaped.
  const std::string text = runner::decode_utf8_lossy(input);
  const std::string escaped = runner::json_escape(text);
  const std::optional<std::string> read_back = read_json_string('"' + escaped + '"', true);
  check(read_back && *read_back == text);
  for (const char c : escaped) {
    check(static_cast<std::uint8_t>(c) >= 0x20 && c != 0x7F);
  }

  std::string line = "{ \"stdout\": \"";
  runner::append_json_text(line, input);
  check(line == "{ \"stdout\": \"" + escaped);

  // Bytes that are not UTF-8 are escaped like the rest and otherwise kept.
  const std::optional<std::string> raw_back =
      read_json_string('"' + runner::json_escape(input) + '"', false);
  check(raw_back && *raw_back == input);
  return 0;
}
