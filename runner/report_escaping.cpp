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

// Every escaping below walks its input once, giving pieces to a sink: the
// runs of bytes that stay as they are, and the escapes between them. Bytes
// that are not UTF-8 are replaced as they are met, so no decoded copy of a
// large output is ever made.
//
// Two sinks build a string: a first pass measures the result, the string
// grows once to that size, and a second pass fills it in place (appending
// piece by piece would spend its time in growth and per-append checks). A
// ChunkWriter takes the pieces straight to an output instead.
class Measure {
 public:
  void put(std::string_view piece) { size_ += piece.size(); }
  std::size_t size() const { return size_; }
  // A string's sinks never need a run handed over early.
  static constexpr std::size_t chunk_bytes() { return SIZE_MAX; }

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
  static constexpr std::size_t chunk_bytes() { return SIZE_MAX; }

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

template <bool (*Special)(std::uint8_t)>
constexpr std::array<bool, 256> table_of() {
  std::array<bool, 256> table{};
  for (int byte = 0; byte < 256; ++byte) table[byte] = Special(static_cast<std::uint8_t>(byte));
  return table;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Tests of sixteen bytes at once for plain runs, in the compiler's vector
// types, which become the processor's vector instructions (SSE2 on x86-64)
// or word operations where it has none. They only let whole blocks of
// plain text be skipped; each byte of a block they flag is looked at alone.
using Block = std::uint8_t __attribute__((vector_size(16)));
// What comparing two blocks gives: each byte all ones where it holds.
using BlockMask = std::int8_t __attribute__((vector_size(16)));
constexpr std::size_t kBlockBytes = sizeof(Block);

bool any_byte(BlockMask mask) {
  std::uint64_t halves[2];
  std::memcpy(halves, &mask, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

// How far ahead of the block it tests the scan asks for the text's bytes.
// A large output is read once, long after it was captured, so it comes from
// memory, not the cache; the processor's own prefetching keeps only a short
// way ahead of a scan this fast (asking 2-4 KiB ahead made escaping 256 MiB a
// quarter faster, 256 bytes made it slower).
constexpr std::size_t kPrefetchAhead = 4096;

// The position of the first byte in [at, end) that `special` marks, or
// `end`. `may_hold` says whether a block may hold such a byte.
template <typename MayHold>
std::size_t next_special(std::string_view text, std::size_t at, std::size_t end,
                         const std::array<bool, 256>& special, MayHold may_hold) {
  while (at < end) {
    for (Block block; at + kBlockBytes <= end; at += kBlockBytes) {
      if (at + kPrefetchAhead < text.size()) __builtin_prefetch(text.data() + at + kPrefetchAhead);
      std::memcpy(&block, text.data() + at, kBlockBytes);
      if (may_hold(block)) break;
    }
    const std::size_t block_end = std::min(at + kBlockBytes, end);
    for (; at < block_end; ++at) {
      if (special[static_cast<std::uint8_t>(text[at])]) return at;
    }
  }
  return end;
}

// Walks the text run by run: `special` marks the bytes that may end a run,
// and `handle` decides what one of them becomes (see RunWalk). Plain runs
// longer than the sink's chunk are handed over as they grow, so that a
// ChunkWriter writes bytes it has just read.
struct RunWalk {
  std::string_view text;
  std::size_t run_start = 0;
  std::size_t at = 0;

  // Ends the run before the special byte at `at` with `replacement`, which
  // stands for the `length` bytes from there.
  template <typename Sink>
  void replace(Sink& sink, std::size_t length, std::string_view replacement) {
    sink.put(text.substr(run_start, at - run_start));
    sink.put(replacement);
    at += length;
    run_start = at;
  }

  // Passes over a byte that is not UTF-8 as it stands: one U+FFFD for its
  // maximal subpart. A valid sequence stays in the run.
  template <typename Sink>
  void pass_utf8(Sink& sink) {
    const int length = utf8_sequence_length(text, at);
    if (length > 0) {
      at += static_cast<std::size_t>(length);
    } else {
      replace(sink, static_cast<std::size_t>(-length), kReplacement);
    }
  }
};

template <typename Sink, typename MayHold, typename Handle>
void walk_runs(Sink& sink, std::string_view text, const std::array<bool, 256>& special,
               MayHold may_hold, Handle handle) {
  RunWalk walk{text};
  const std::size_t window = std::max<std::size_t>(sink.chunk_bytes(), 1);
  while (walk.at < text.size()) {
    const std::size_t end = walk.at + std::min(window, text.size() - walk.at);
    walk.at = next_special(text, walk.at, end, special, may_hold);
    if (walk.at < end) handle(walk, sink);
    if (walk.at - walk.run_start >= window) {
      sink.put(text.substr(walk.run_start, walk.at - walk.run_start));
      walk.run_start = walk.at;
    }
  }
  sink.put(text.substr(walk.run_start));
}

// --- JSON ---

constexpr bool is_json_special(std::uint8_t byte) {
  return byte < 0x20 || byte == '"' || byte == '\\' || byte == 0x7F;
}

// The same, and every byte of a multi-byte sequence's start, to check it.
constexpr bool is_json_special_or_not_ascii(std::uint8_t byte) {
  return is_json_special(byte) || byte >= 0x80;
}

constexpr std::array<bool, 256> kJsonSpecial = table_of<is_json_special>();
constexpr std::array<bool, 256> kJsonSpecialOrNotAscii = table_of<is_json_special_or_not_ascii>();

bool json_block_may_hold(Block block) {
  return any_byte((block < 0x20) | (block == 0x7F) | (block == '"') | (block == '\\'));
}

// Below 0x20, or 0x7F and above: one comparison once 0x20 is taken away.
bool json_block_may_hold_or_not_ascii(Block block) {
  return any_byte((static_cast<Block>(block - 0x20) >= 0x5F) | (block == '"') | (block == '\\'));
}

std::string_view json_escape_of(std::uint8_t byte, char (&hex)[6]) {
  switch (byte) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case 0x08: return "\\b";
    case 0x09: return "\\t";
    case 0x0A: return "\\n";
    case 0x0C: return "\\f";
    case 0x0D: return "\\r";
    default: {
      constexpr char kHex[] = "0123456789abcdef";
      hex[4] = kHex[byte >> 4];
      hex[5] = kHex[byte & 0x0F];
      return std::string_view(hex, sizeof hex);
    }
  }
}

// `Lossy` replaces bytes that are not UTF-8; otherwise they pass unchanged.
template <bool Lossy>
struct JsonEscaping {
  template <typename Sink>
  static void write(Sink& sink, std::string_view text) {
    const auto handle = [](RunWalk& walk, Sink& out) {
      const auto byte = static_cast<std::uint8_t>(walk.text[walk.at]);
      if (byte >= 0x80) {
        walk.pass_utf8(out);
        return;
      }
      char hex[6] = {'\\', 'u', '0', '0', '0', '0'};
      walk.replace(out, 1, json_escape_of(byte, hex));
    };
    // Lambdas, not function pointers: the block test must be inlined.
    if constexpr (Lossy) {
      walk_runs(
          sink, text, kJsonSpecialOrNotAscii,
          [](Block block) { return json_block_may_hold_or_not_ascii(block); }, handle);
    } else {
      walk_runs(
          sink, text, kJsonSpecial, [](Block block) { return json_block_may_hold(block); }, handle);
    }
  }
};

// --- XML ---

// Control characters that XML 1.0 does not allow anywhere in a document.
constexpr bool is_forbidden_control(std::uint8_t byte) {
  return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
}

// U+FFFE and U+FFFF, the two other characters that XML does not allow
// (surrogates never survive the UTF-8 check).
bool is_forbidden_noncharacter(std::string_view text, std::size_t at) {
  return at + 2 < text.size() && static_cast<std::uint8_t>(text[at]) == 0xEF &&
         static_cast<std::uint8_t>(text[at + 1]) == 0xBF &&
         (static_cast<std::uint8_t>(text[at + 2]) == 0xBE ||
          static_cast<std::uint8_t>(text[at + 2]) == 0xBF);
}

constexpr bool is_cdata_special(std::uint8_t byte) {
  return byte == ']' || byte == '<' || byte == '\n' || byte >= 0x80 || is_forbidden_control(byte);
}

constexpr bool is_attribute_special(std::uint8_t byte) {
  return byte == '&' || byte == '<' || byte == '"' || byte == '\n' || byte >= 0x80 ||
         is_forbidden_control(byte);
}

constexpr std::array<bool, 256> kCdataSpecial = table_of<is_cdata_special>();
constexpr std::array<bool, 256> kAttributeSpecial = table_of<is_attribute_special>();

bool cdata_block_may_hold(Block block) {
  return any_byte((block < 0x20) | (block >= 0x80) | (block == ']') | (block == '<'));
}

bool attribute_block_may_hold(Block block) {
  return any_byte((block < 0x20) | (block >= 0x80) | (block == '&') | (block == '<') |
                  (block == '"'));
}

bool follows(std::string_view text, std::size_t at, std::string_view what) {
  return text.substr(at, what.size()) == what;
}

// A byte at or above 0x80 in XML text: U+FFFE and U+FFFF and bytes that are
// not UTF-8 become U+FFFD; every other sequence stays.
template <typename Sink>
void pass_xml_utf8(RunWalk& walk, Sink& sink) {
  if (is_forbidden_noncharacter(walk.text, walk.at)) {
    walk.replace(sink, 3, kReplacement);
  } else {
    walk.pass_utf8(sink);
  }
}

// The sections that a whole text makes.
struct CdataEscaping {
  template <typename Sink>
  static void write(Sink& sink, std::string_view text) {
    sink.put("<![CDATA[");
    walk_runs(
        sink, text, kCdataSpecial, [](Block block) { return cdata_block_may_hold(block); },
        [](RunWalk& walk, Sink& out) {
          const auto byte = static_cast<std::uint8_t>(walk.text[walk.at]);
          if (byte == ']') {
            if (follows(walk.text, walk.at, "]]>")) {
              walk.replace(out, 3, "]]]]><![CDATA[>");
            } else {
              ++walk.at;
            }
          } else if (byte == '<') {
            if (follows(walk.text, walk.at, "<?")) {
              walk.replace(out, 2, "<]]><![CDATA[?");
            } else {
              ++walk.at;
            }
          } else if (byte == '\n') {
            // A run of line feeds closes one section and opens one, with the
            // references side by side: no empty section between them. Empty
            // sections are never removed by searching the text, which would
            // also take an output's own "<![CDATA[" before a line feed for one.
            // A lone line feed, the common case, goes out as one piece.
            out.put(walk.text.substr(walk.run_start, walk.at - walk.run_start));
            ++walk.at;
            if (walk.at == walk.text.size() || walk.text[walk.at] != '\n') {
              out.put("]]>&#xA;<![CDATA[");
            } else {
              out.put("]]>&#xA;");
              for (; walk.at < walk.text.size() && walk.text[walk.at] == '\n'; ++walk.at) {
                out.put("&#xA;");
              }
              out.put("<![CDATA[");
            }
            walk.run_start = walk.at;
          } else if (byte >= 0x80) {
            pass_xml_utf8(walk, out);
          } else {
            walk.replace(out, 1, kReplacement);  // a forbidden control character
          }
        });
    sink.put("]]>");
  }
};

// A text as an attribute value.
struct AttributeEscaping {
  template <typename Sink>
  static void write(Sink& sink, std::string_view text) {
    walk_runs(
        sink, text, kAttributeSpecial, [](Block block) { return attribute_block_may_hold(block); },
        [](RunWalk& walk, Sink& out) {
          switch (static_cast<std::uint8_t>(walk.text[walk.at])) {
            case '&': walk.replace(out, 1, "&amp;"); return;
            case '<': walk.replace(out, 1, "&lt;"); return;
            case '"': walk.replace(out, 1, "&quot;"); return;
            case '\n': walk.replace(out, 1, "&#xA;"); return;
            default: break;
          }
          if (static_cast<std::uint8_t>(walk.text[walk.at]) >= 0x80) {
            pass_xml_utf8(walk, out);
          } else {
            walk.replace(out, 1, kReplacement);  // a forbidden control character
          }
        });
  }
};

// Bytes as UTF-8 text, each invalid sequence replaced: the console's form.
constexpr bool is_not_ascii(std::uint8_t byte) { return byte >= 0x80; }
constexpr std::array<bool, 256> kNotAscii = table_of<is_not_ascii>();
bool block_not_ascii(Block block) { return any_byte(block >= 0x80); }

struct LossyDecoding {
  template <typename Sink>
  static void write(Sink& sink, std::string_view bytes) {
    walk_runs(
        sink, bytes, kNotAscii, [](Block block) { return block_not_ascii(block); },
        [](RunWalk& walk, Sink& out) { walk.pass_utf8(out); });
  }
};

}  // namespace

void append_json_escaped(std::string& out, std::string_view text) {
  append_escaped<JsonEscaping<false>>(out, text);
}

std::string json_escape(std::string_view text) {
  std::string out;
  append_json_escaped(out, text);
  return out;
}

void append_json_text(std::string& out, std::string_view bytes) {
  append_escaped<JsonEscaping<true>>(out, bytes);
}

void write_json_text(ChunkWriter& out, std::string_view bytes) {
  JsonEscaping<true>::write(out, bytes);
}

void append_junit_cdata(std::string& out, std::string_view output_bytes) {
  append_escaped<CdataEscaping>(out, output_bytes);
}

std::string junit_cdata(std::string_view output_bytes) {
  std::string out;
  append_junit_cdata(out, output_bytes);
  return out;
}

void write_junit_cdata(ChunkWriter& out, std::string_view output_bytes) {
  CdataEscaping::write(out, output_bytes);
}

void append_xml_attribute(std::string& out, std::string_view text) {
  append_escaped<AttributeEscaping>(out, text);
}

std::string xml_attribute(std::string_view text) {
  std::string out;
  append_xml_attribute(out, text);
  return out;
}

void write_utf8_lossy(ChunkWriter& out, std::string_view bytes) {
  LossyDecoding::write(out, bytes);
}

}  // namespace runner
