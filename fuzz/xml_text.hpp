// Shared by the fuzz targets of the JUnit writers: what text should come out
// once an XML reader has read a CDATA section or an attribute back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runner/text.hpp"

namespace fuzz {

// The text decoded as UTF-8, with U+FFFD for each invalid sequence and for
// each character that XML 1.0 does not allow in a document (C0 controls but
// tab, line feed and carriage return; U+FFFE and U+FFFF).
inline std::string xml_readable_text(std::string_view bytes) {
  const std::string text = runner::decode_utf8_lossy(bytes);
  std::string readable;
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<std::uint8_t>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::string_view character = std::string_view(text).substr(at, length);
    const bool forbidden_control = lead < 0x20 && lead != '\t' && lead != '\n' && lead != '\r';
    const bool noncharacter = character == "\xEF\xBF\xBE" || character == "\xEF\xBF\xBF";
    readable.append(forbidden_control || noncharacter ? "\xEF\xBF\xBD" : character);
    at += length;
  }
  return readable;
}

// Whether every character of valid UTF-8 text may stand in an XML document.
inline bool xml_allows(std::string_view text) { return xml_readable_text(text) == text; }

}  // namespace fuzz
