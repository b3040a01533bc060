#include "runner/report_escaping.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "runner/text.hpp"

namespace runner {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Calls `use` with the bytes as valid UTF-8, copying only when a sequence
// must be replaced: output is nearly always valid already.
template <typename Use>
void as_valid_utf8(std::string_view bytes, Use use) {
  if (is_valid_utf8(bytes)) {
    use(bytes);
  } else {
    use(std::string_view(decode_utf8_lossy(bytes)));
  }
}

// Makes room for `extra` more bytes without giving up the string's
// geometric growth, which an exact reserve on every append would.
void reserve_more(std::string& out, std::size_t extra) {
  const std::size_t needed = out.size() + extra;
  if (needed > out.capacity()) out.reserve(std::max(needed, 2 * out.capacity()));
}

constexpr bool is_json_special(std::uint8_t byte) {
  return byte < 0x20 || byte == '"' || byte == '\\' || byte == 0x7F;
}

void append_json_escape_of(std::string& out, std::uint8_t byte) {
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
      const char escape[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0x0F]};
      out.append(escape, sizeof escape);
    }
  }
}

// Control characters that XML 1.0 does not allow anywhere in a document.
constexpr bool is_forbidden_control(std::uint8_t byte) { return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r'; }

// U+FFFE and U+FFFF, the two other characters below U+10000 that XML does
// not allow (surrogates never survive the UTF-8 decoding).
bool is_forbidden_noncharacter(std::string_view text, std::size_t at) {
  return at + 2 < text.size() && static_cast<std::uint8_t>(text[at]) == 0xEF &&
         static_cast<std::uint8_t>(text[at + 1]) == 0xBF &&
         (static_cast<std::uint8_t>(text[at + 2]) == 0xBE ||
          static_cast<std::uint8_t>(text[at + 2]) == 0xBF);
}

constexpr bool is_cdata_special(std::uint8_t byte) {
  return byte == ']' || byte == '<' || byte == '\n' || byte == 0xEF || is_forbidden_control(byte);
}

constexpr bool is_attribute_special(std::uint8_t byte) {
  return byte == '&' || byte == '<' || byte == '"' || byte == '\n' || byte == 0xEF ||
         is_forbidden_control(byte);
}

template <bool (*Special)(std::uint8_t)>
constexpr std::array<bool, 256> table_of() {
  std::array<bool, 256> table{};
  for (int byte = 0; byte < 256; ++byte) table[byte] = Special(static_cast<std::uint8_t>(byte));
  return table;
}

constexpr std::array<bool, 256> kJsonSpecial = table_of<is_json_special>();
constexpr std::array<bool, 256> kCdataSpecial = table_of<is_cdata_special>();
constexpr std::array<bool, 256> kAttributeSpecial = table_of<is_attribute_special>();

bool follows(std::string_view text, std::size_t at, std::string_view what) {
  return text.substr(at, what.size()) == what;
}

// `text` is valid UTF-8. Appends the sections that the whole text makes.
void append_cdata_sections(std::string& out, std::string_view text) {
  reserve_more(out, text.size() + 24);
  out += "<![CDATA[";
  std::size_t run_start = 0;
  std::size_t at = 0;
  const auto flush_run = [&] { out.append(text.data() + run_start, at - run_start); };
  while (at < text.size()) {
    const auto byte = static_cast<std::uint8_t>(text[at]);
    if (!kCdataSpecial[byte]) {
      ++at;
      continue;
    }
    if (byte == ']' && follows(text, at, "]]>")) {
      flush_run();
      out += "]]]]><![CDATA[>";
      at += 3;
    } else if (byte == '<' && follows(text, at, "<?")) {
      flush_run();
      out += "<]]><![CDATA[?";
      at += 2;
    } else if (byte == '\n') {
      // A run of line feeds closes one section and opens one, with the
      // references side by side: no empty section between them. Empty
      // sections are never removed by text search, which would also take an
      // output's own "<![CDATA[" before a line feed for one.
      flush_run();
      out += "]]>";
      while (at < text.size() && text[at] == '\n') {
        out += "&#xA;";
        ++at;
      }
      out += "<![CDATA[";
    } else if (byte == 0xEF && is_forbidden_noncharacter(text, at)) {
      flush_run();
      out += kReplacement;
      at += 3;
    } else if (is_forbidden_control(byte)) {
      flush_run();
      out += kReplacement;
      ++at;
    } else {
      ++at;
      continue;
    }
    run_start = at;
  }
  flush_run();
  out += "]]>";
}

// `text` is valid UTF-8.
void append_attribute_text(std::string& out, std::string_view text) {
  reserve_more(out, text.size());
  std::size_t run_start = 0;
  std::size_t at = 0;
  const auto flush_run = [&] { out.append(text.data() + run_start, at - run_start); };
  while (at < text.size()) {
    const auto byte = static_cast<std::uint8_t>(text[at]);
    if (!kAttributeSpecial[byte]) {
      ++at;
      continue;
    }
    std::size_t length = 1;
    switch (byte) {
      case '&': flush_run(); out += "&amp;"; break;
      case '<': flush_run(); out += "&lt;"; break;
      case '"': flush_run(); out += "&quot;"; break;
      case '\n': flush_run(); out += "&#xA;"; break;
      case 0xEF:
        if (!is_forbidden_noncharacter(text, at)) {
          ++at;
          continue;
        }
        flush_run();
        out += kReplacement;
        length = 3;
        break;
      default:  // a forbidden control character
        flush_run();
        out += kReplacement;
    }
    at += length;
    run_start = at;
  }
  flush_run();
}

}  // namespace

void append_json_escaped(std::string& out, std::string_view text) {
  reserve_more(out, text.size());
  std::size_t run_start = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<std::uint8_t>(text[at]);
    if (!kJsonSpecial[byte]) continue;
    out.append(text.data() + run_start, at - run_start);
    append_json_escape_of(out, byte);
    run_start = at + 1;
  }
  out.append(text.data() + run_start, text.size() - run_start);
}

std::string json_escape(std::string_view text) {
  std::string out;
  append_json_escaped(out, text);
  return out;
}

void append_json_text(std::string& out, std::string_view bytes) {
  as_valid_utf8(bytes, [&](std::string_view text) { append_json_escaped(out, text); });
}

void append_junit_cdata(std::string& out, std::string_view output_bytes) {
  as_valid_utf8(output_bytes, [&](std::string_view text) { append_cdata_sections(out, text); });
}

std::string junit_cdata(std::string_view output_bytes) {
  std::string out;
  append_junit_cdata(out, output_bytes);
  return out;
}

void append_xml_attribute(std::string& out, std::string_view text) {
  as_valid_utf8(text, [&](std::string_view valid) { append_attribute_text(out, valid); });
}

std::string xml_attribute(std::string_view text) {
  std::string out;
  append_xml_attribute(out, text);
  return out;
}

}  // namespace runner
