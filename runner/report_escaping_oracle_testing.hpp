// The escaping that the reports wrote before it was done in one pass, kept
// as the tests' oracle: decode the bytes as UTF-8 whole, then escape the
// decoded text byte by byte. The one-pass forms must give the same bytes for
// every input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runner/text.hpp"

namespace runner::escaping_oracle {

inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

inline void put_json_escape(std::string& out, std::uint8_t byte) {
  switch (byte) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case 0x08: out += "\\b"; return;
    case 0x09: out += "\\t"; return;
    case 0x0A: out += "\\n"; return;
    case 0x0C: out += "\\f"; return;
    case 0x0D: out += "\\r"; return;
    default: {
      constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
}

// JSON string contents of text taken as it stands.
inline std::string json_escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x20 || byte == '"' || byte == '\\' || byte == 0x7F) {
      put_json_escape(out, byte);
    } else {
      out += c;
    }
  }
  return out;
}

inline std::string json_text(std::string_view bytes) {
  // Decoding comes first, so a U+FFFD put in for a bad sequence goes through the escaping too. Its
  // three bytes are all 0x80 or above, so none of them is escaped.
  return json_escaped(decode_utf8_lossy(bytes));
}

inline bool is_forbidden_control(std::uint8_t byte) {
  return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
}

inline bool is_forbidden_noncharacter(std::string_view text, std::size_t at) {
  // The bound keeps both later reads inside the text. EF BF BD, the replacement itself, does not
  // match and so is copied as it stands.
  return at + 2 < text.size() && static_cast<std::uint8_t>(text[at]) == 0xEF &&
         static_cast<std::uint8_t>(text[at + 1]) == 0xBF &&
         (static_cast<std::uint8_t>(text[at + 2]) == 0xBE ||
          static_cast<std::uint8_t>(text[at + 2]) == 0xBF);
}

inline std::string junit_cdata(std::string_view bytes) {
  const std::string text = decode_utf8_lossy(bytes);
  std::string out = "<![CDATA[";
  std::size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<std::uint8_t>(text[at]);
    // compare cuts its range at the end of the text, so a short tail is unequal rather than out of
    // range. For "]]]>" the first bracket fails the test and is copied; the match starts at the
    // second.
    if (text.compare(at, 3, "]]>") == 0) {
      out += "]]]]><![CDATA[>";
      at += 3;
    } else if (text.compare(at, 2, "<?") == 0) {
      out += "<]]><![CDATA[?";
      at += 2;
    } else if (byte == '\n') {
      out += "]]>";
      // The whole run shares one close and one open: "\n\n" gives "]]>&#xA;&#xA;<![CDATA[", with
      // no empty section between the references.
      while (at < text.size() && text[at] == '\n') {
        out += "&#xA;";
        ++at;
      }
      out += "<![CDATA[";
    } else if (is_forbidden_noncharacter(text, at)) {
      out += kReplacement;
      at += 3;
    } else if (is_forbidden_control(byte)) {
      out += kReplacement;
      ++at;
    } else {
      // Multi-byte characters are copied a byte at a time. 0xEF never occurs as a continuation
      // byte, so the noncharacter test cannot match in the middle of one.
      out += text[at++];
    }
  }
  return out + "]]>";
}

inline std::string xml_attribute(std::string_view bytes) {
  const std::string text = decode_utf8_lossy(bytes);
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<std::uint8_t>(text[at]);
    if (byte == '&') {
      out += "&amp;";
    } else if (byte == '<') {
      out += "&lt;";
    } else if (byte == '"') {
      out += "&quot;";
    } else if (byte == '\n') {
      out += "&#xA;";
    } else if (is_forbidden_noncharacter(text, at)) {
      out += kReplacement;
      at += 3;
      // All three bytes are already passed, so the shared step at the loop's end must be skipped
      // or the next byte would be lost.
      continue;
    } else if (is_forbidden_control(byte)) {
      out += kReplacement;
    } else {
      out += text[at];
    }
    ++at;
  }
  return out;
}

}  // namespace runner::escaping_oracle
