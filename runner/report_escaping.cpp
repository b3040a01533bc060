#include "runner/report_escaping.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runner/large_text.hpp"
#include "runner/text.hpp"

namespace runner {
namespace {

// Captured output can be hundreds of megabytes, so each escaping is written
// once over two sinks: a first pass measures the result, the string grows
// once to that size, and a second pass fills it in place. Appending piece by
// piece instead spends its time in growth, copies and per-append checks.
class Measure {
 public:
  void put(std::string_view piece) { size_ += piece.size(); }
  std::size_t size() const { return size_; }

 private:
  std::size_t size_ = 0;
};

class Fill {
 public:
  explicit Fill(char* at) : at_(at) {}
  void put(std::string_view piece) {
    if (piece.empty()) return;  // an empty view may hold no pointer at all
    std::memcpy(at_, piece.data(), piece.size());
    at_ += piece.size();
  }

 private:
  char* at_;
};

template <typename Escaping>
void append_escaped(std::string& out, std::string_view text) {
  Measure measure;
  Escaping::write(measure, text);
  const std::size_t start = out.size();
  const std::size_t needed = start + measure.size();
  // Room for the closing pieces that follow, so that they do not move a
  // large text once more; growth stays geometric.
  if (needed > out.capacity()) reserve_text(out, needed + 256);
  out.resize(needed);
  Fill fill(out.data() + start);
  Escaping::write(fill, text);
}

// Appends the escaping of the bytes as valid UTF-8, copying them only when a
// sequence must be replaced.
template <typename Escaping>
void append_escaped_lossy(std::string& out, std::string_view bytes) {
  if (is_valid_utf8(bytes)) {
    append_escaped<Escaping>(out, bytes);
  } else {
    append_escaped<Escaping>(out, decode_utf8_lossy(bytes));
  }
}

template <bool (*Special)(std::uint8_t)>
constexpr std::array<bool, 256> table_of() {
  std::array<bool, 256> table{};
  for (int byte = 0; byte < 256; ++byte) table[byte] = Special(static_cast<std::uint8_t>(byte));
  return table;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Word-at-a-time tests for plain runs: whether any byte of an 8-byte word
// is below `n` (n at most 128), or equals `b`. They only let whole words of
// plain text be skipped; each byte of a word they flag is looked at alone.
constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighs = 0x8080808080808080u;

constexpr std::uint64_t bytes_below(std::uint64_t word, std::uint8_t n) {
  return (word - kOnes * n) & ~word & kHighs;
}

constexpr std::uint64_t bytes_equal(std::uint64_t word, std::uint8_t b) {
  return bytes_below(word ^ (kOnes * b), 1);
}

// The position of the first byte at or after `at` that `special` marks, or
// the text's size. `may_hold` says whether a word may hold such a byte.
template <typename MayHold>
std::size_t next_special(std::string_view text, std::size_t at,
                         const std::array<bool, 256>& special, MayHold may_hold) {
  while (at < text.size()) {
    for (std::uint64_t word; at + 8 <= text.size(); at += 8) {
      std::memcpy(&word, text.data() + at, 8);
      if (may_hold(word)) break;
    }
    const std::size_t word_end = std::min(at + 8, text.size());
    for (; at < word_end; ++at) {
      if (special[static_cast<std::uint8_t>(text[at])]) return at;
    }
  }
  return text.size();
}

// --- JSON ---

constexpr bool is_json_special(std::uint8_t byte) {
  return byte < 0x20 || byte == '"' || byte == '\\' || byte == 0x7F;
}

constexpr std::array<bool, 256> kJsonSpecial = table_of<is_json_special>();

constexpr bool json_word_may_hold(std::uint64_t word) {
  return (bytes_below(word, 0x20) | bytes_equal(word, '"') | bytes_equal(word, '\\') |
          bytes_equal(word, 0x7F)) != 0;
}

struct JsonEscaping {
  template <typename Sink>
  static void write(Sink& sink, std::string_view text) {
    std::size_t run_start = 0;
    std::size_t at = 0;
    while ((at = next_special(text, at, kJsonSpecial, json_word_may_hold)) < text.size()) {
      sink.put(text.substr(run_start, at - run_start));
      put_escape(sink, static_cast<std::uint8_t>(text[at]));
      run_start = ++at;
    }
    sink.put(text.substr(run_start));
  }

  template <typename Sink>
  static void put_escape(Sink& sink, std::uint8_t byte) {
    switch (byte) {
      case '"': sink.put("\\\""); return;
      case '\\': sink.put("\\\\"); return;
      case 0x08: sink.put("\\b"); return;
      case 0x09: sink.put("\\t"); return;
      case 0x0A: sink.put("\\n"); return;
      case 0x0C: sink.put("\\f"); return;
      case 0x0D: sink.put("\\r"); return;
      default: {
        constexpr char kHex[] = "0123456789abcdef";
        const char escape[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0x0F]};
        sink.put(std::string_view(escape, sizeof escape));
      }
    }
  }
};

// --- XML ---

// Control characters that XML 1.0 does not allow anywhere in a document.
constexpr bool is_forbidden_control(std::uint8_t byte) {
  return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
}

// U+FFFE and U+FFFF, the two other characters that XML does not allow
// (surrogates never survive the UTF-8 decoding).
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

constexpr std::array<bool, 256> kCdataSpecial = table_of<is_cdata_special>();
constexpr std::array<bool, 256> kAttributeSpecial = table_of<is_attribute_special>();

constexpr bool cdata_word_may_hold(std::uint64_t word) {
  return (bytes_below(word, 0x20) | bytes_equal(word, ']') | bytes_equal(word, '<') |
          bytes_equal(word, 0xEF)) != 0;
}

bool follows(std::string_view text, std::size_t at, std::string_view what) {
  return text.substr(at, what.size()) == what;
}

// The sections that a whole valid UTF-8 text makes.
struct CdataEscaping {
  template <typename Sink>
  static void write(Sink& sink, std::string_view text) {
    sink.put("<![CDATA[");
    std::size_t run_start = 0;
    std::size_t at = 0;
    while ((at = next_special(text, at, kCdataSpecial, cdata_word_may_hold)) < text.size()) {
      const auto byte = static_cast<std::uint8_t>(text[at]);
      const std::size_t special_at = at;
      std::string_view replacement;
      if (byte == ']' && follows(text, at, "]]>")) {
        replacement = "]]]]><![CDATA[>";
        at += 3;
      } else if (byte == '<' && follows(text, at, "<?")) {
        replacement = "<]]><![CDATA[?";
        at += 2;
      } else if (byte == '\n') {
        // A run of line feeds closes one section and opens one, with the
        // references side by side: no empty section between them. Empty
        // sections are never removed by searching the text, which would
        // also take an output's own "<![CDATA[" before a line feed for one.
        sink.put(text.substr(run_start, at - run_start));
        sink.put("]]>");
        while (at < text.size() && text[at] == '\n') {
          sink.put("&#xA;");
          ++at;
        }
        sink.put("<![CDATA[");
        run_start = at;
        continue;
      } else if (byte == 0xEF && is_forbidden_noncharacter(text, at)) {
        replacement = kReplacement;
        at += 3;
      } else if (is_forbidden_control(byte)) {
        replacement = kReplacement;
        ++at;
      } else {
        ++at;
        continue;
      }
      sink.put(text.substr(run_start, special_at - run_start));
      sink.put(replacement);
      run_start = at;
    }
    sink.put(text.substr(run_start));
    sink.put("]]>");
  }
};

// A valid UTF-8 text as an attribute value.
struct AttributeEscaping {
  template <typename Sink>
  static void write(Sink& sink, std::string_view text) {
    std::size_t run_start = 0;
    std::size_t at = 0;
    while (at < text.size()) {
      const auto byte = static_cast<std::uint8_t>(text[at]);
      if (!kAttributeSpecial[byte]) {
        ++at;
        continue;
      }
      const std::size_t special_at = at;
      std::string_view replacement;
      std::size_t length = 1;
      switch (byte) {
        case '&': replacement = "&amp;"; break;
        case '<': replacement = "&lt;"; break;
        case '"': replacement = "&quot;"; break;
        case '\n': replacement = "&#xA;"; break;
        case 0xEF:
          if (!is_forbidden_noncharacter(text, at)) {
            ++at;
            continue;
          }
          replacement = kReplacement;
          length = 3;
          break;
        default:  // a forbidden control character
          replacement = kReplacement;
      }
      at += length;
      sink.put(text.substr(run_start, special_at - run_start));
      sink.put(replacement);
      run_start = at;
    }
    sink.put(text.substr(run_start));
  }
};

}  // namespace

void append_json_escaped(std::string& out, std::string_view text) {
  append_escaped<JsonEscaping>(out, text);
}

std::string json_escape(std::string_view text) {
  std::string out;
  append_json_escaped(out, text);
  return out;
}

void append_json_text(std::string& out, std::string_view bytes) {
  append_escaped_lossy<JsonEscaping>(out, bytes);
}

void append_junit_cdata(std::string& out, std::string_view output_bytes) {
  append_escaped_lossy<CdataEscaping>(out, output_bytes);
}

std::string junit_cdata(std::string_view output_bytes) {
  std::string out;
  append_junit_cdata(out, output_bytes);
  return out;
}

void append_xml_attribute(std::string& out, std::string_view text) {
  append_escaped_lossy<AttributeEscaping>(out, text);
}

std::string xml_attribute(std::string_view text) {
  std::string out;
  append_xml_attribute(out, text);
  return out;
}

}  // namespace runner
