/*
 * Checks the escaping forms in three ways: against tables of expected text, against CDATA rules
 * applied one after another, and against the two-pass oracle. The oracle tests draw their input
 * from one list of fragments, and a table of forms pairs each form with its oracle, its
 * string-building call and its writing call, where it has them. Writing calls are run through a
 * chunk writer at several chunk sizes, and the joined output must not depend on the size. Fixed
 * inputs and a fixed random seed let a failure be repeated.
 */
#include "runner/report_escaping.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "runner/chunk_writer.hpp"
#include "runner/machine_reports_testing.hpp"
#include "runner/report_escaping_oracle_testing.hpp"
#include "runner/text.hpp"

namespace runner {
namespace {

using report_testing::concat;
using report_testing::RecordingOutput;
using report_testing::same_bytes;

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

struct EscapeCase {
  const char* label;
  // A std::string rather than a pointer, so that an input can hold a zero byte; such cases give
  // the length to the constructor, which would otherwise stop at the zero.
  std::string input;
  std::string expected;
};

TEST(JsonEscape, EscapesByTheTable) {
  const EscapeCase cases[] = {
      {"plain", "golden_setup", "golden_setup"},
      {"empty", "", ""},
      {"slash stays", "a/b", "a/b"},
      {"tab", "a\tb", "a\\tb"},
      {"double quote", "say \"hi\"", "say \\\"hi\\\""},
      {"backslash", "tests\\golden_vesk.cpp", "tests\\\\golden_vesk.cpp"},
      {"short escapes", "\b\f\n\r", "\\b\\f\\n\\r"},
      {"nul", std::string("\0", 1), "\\u0000"},
      {"byte 0x01", "\x01", "\\u0001"},
      {"byte 0x0b", "\x0b", "\\u000b"},
      {"byte 0x1f", "\x1f", "\\u001f"},
      {"delete", "\x7f", "\\u007f"},
      {"escape sequence", "\x1b[31mred\x1b[0m", "\\u001b[31mred\\u001b[0m"},
      {"UTF-8 passes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"runs between escapes", "ab\"cd\\ef\ngh", "ab\\\"cd\\\\ef\\ngh"},
      {"escape at both ends", "\nx\n", "\\nx\\n"},
  };
  for (const auto& c : cases) EXPECT_TRUE(same_bytes(json_escape(c.input), c.expected)) << c.label;
}

TEST(JsonEscape, ChangesOnlyControlBytesQuoteAndBackslash) {
  // An int counter, since an eight-bit one would wrap to 0 before reaching 256 and the loop would
  // never end.
  for (int value = 0; value < 256; ++value) {
    const std::string byte(1, static_cast<char>(value));
    const std::string escaped = json_escape(byte);
    const bool must_escape = value < 0x20 || value == 0x7F || value == '"' || value == '\\';
    // From 0x80 up a single byte is not valid UTF-8, yet this form must still leave it alone, so
    // no replacement may show up here.
    EXPECT_EQ(escaped != byte, must_escape) << "byte " << value;
    if (must_escape) {
      EXPECT_EQ(escaped[0], '\\') << "byte " << value;
    }
  }
}

// Plain text is skipped a block of bytes at a time: a special byte must be
// found at any offset within a block, and between blocks; in both JSON forms.
TEST(JsonEscape, FindsSpecialBytesAtEveryOffset) {
  for (int value = 0; value < 256; ++value) {
    const std::string byte(1, static_cast<char>(value));
    std::string byte_as_text;
    // The byte's result on its own serves as the expected middle part below. That holds because
    // its neighbours are ASCII and cannot complete a sequence: 0xC3 followed by 'b' is still one
    // U+FFFD.
    append_json_text(byte_as_text, byte);
    // The text is 41 bytes long at every offset: two blocks of sixteen and a tail of nine. Offsets
    // 0 to 31 put the byte in each place of both blocks, and 32 to 34 put it in the tail, which is
    // too short for a block test.
    for (std::size_t offset = 0; offset < 35; ++offset) {
      const std::string before(offset, 'a');
      const std::string after(40 - offset, 'b');
      ASSERT_EQ(json_escape(concat({before, byte, after})),
                concat({before, json_escape(byte), after}))
          << "byte " << value << " at " << offset;
      std::string text;
      append_json_text(text, concat({before, byte, after}));
      ASSERT_EQ(text, concat({before, byte_as_text, after}))
          << "byte " << value << " at " << offset;
    }
  }
}

TEST(JunitCdata, FindsSpecialTextAtEveryOffset) {
  const EscapeCase cases[] = {
      {"section end", "]]>", "]]]]><![CDATA[>"},
      {"processing instruction", "<?", "<]]><![CDATA[?"},
      {"line feed", "\n", "]]>&#xA;<![CDATA["},
      {"escape byte", "\x1b", R},
      {"U+FFFF", "\xEF\xBF\xBF", R},
      {"invalid UTF-8", "\xFF", R},
      {"tab stays", "\t", "\t"},
      {"lone bracket stays", "]", "]"},
      {"U+FEFF stays", "\xEF\xBB\xBF", "\xEF\xBB\xBF"},
  };
  for (const auto& c : cases) {
    // Inputs of several bytes also get to straddle two blocks: "]]>" at offset 14 has its brackets
    // in the first block and its ">" in the second, so the match must look past the block it began
    // in.
    for (std::size_t offset = 0; offset < 35; ++offset) {
      const std::string before(offset, 'a');
      const std::string after(40 - offset, 'b');
      ASSERT_TRUE(same_bytes(junit_cdata(concat({before, c.input, after})),
                             concat({"<![CDATA[", before, c.expected, after, "]]>"})))
          << c.label << " at " << offset;
    }
  }
}

TEST(JsonText, ReplacesInvalidUtf8BeforeEscaping) {
  // The opening quote is already in the string and must come out unescaped, as only the appended
  // bytes are escaped.
  std::string line = "\"";
  // 0xFF gives one U+FFFD. The cut-off pair E2 82 at the end also gives one, not two, because it
  // is a single incomplete sequence.
  append_json_text(line, "a\xFF\tb\xE2\x82");
  EXPECT_TRUE(same_bytes(line, "\"a" + R + "\\tb" + R));
}

// In "]]]>" the first bracket starts no section end and stays in the run; the match begins at the
// second. A walk that skipped two brackets after a failed test would miss it.
TEST(JunitCdata, SplitsAndWrapsByTheRules) {
  const EscapeCase cases[] = {
      {"empty", "", "<![CDATA[]]>"},
      {"plain", "hello", "<![CDATA[hello]]>"},
      {"one line", "a\n", "<![CDATA[a]]>&#xA;<![CDATA[]]>"},
      {"leading line feed", "\na", "<![CDATA[]]>&#xA;<![CDATA[a]]>"},
      {"two line feeds", "a\n\nb", "<![CDATA[a]]>&#xA;&#xA;<![CDATA[b]]>"},
      {"three line feeds", "\n\n\n", "<![CDATA[]]>&#xA;&#xA;&#xA;<![CDATA[]]>"},
      {"section end", "x]]>y", "<![CDATA[x]]]]><![CDATA[>y]]>"},
      {"bracket before section end", "]]]>", "<![CDATA[]]]]]><![CDATA[>]]>"},
      {"trailing bracket", "a]", "<![CDATA[a]]]>"},
      {"processing instruction", "<?xml", "<![CDATA[<]]><![CDATA[?xml]]>"},
      {"section end then line feed", "]]>\n", "<![CDATA[]]]]><![CDATA[>]]>&#xA;<![CDATA[]]>"},
      {"carriage return and tab pass", "a\r\n\tb", "<![CDATA[a\r]]>&#xA;<![CDATA[\tb]]>"},
      {"delete passes", "\x7f", "<![CDATA[\x7f]]>"},
      {"markup passes", "<a href=\"x\">&amp;</a>", "<![CDATA[<a href=\"x\">&amp;</a>]]>"},
      {"invalid UTF-8", "a\xFFz", "<![CDATA[a" + R + "z]]>"},
      {"colour escapes", "\x1b[31mred\x1b[0m", "<![CDATA[" + R + "[31mred" + R + "[0m]]>"},
      {"nul and vertical tab", std::string("\0\x0b", 2), "<![CDATA[" + R + R + "]]>"},
      {"U+FFFE", "a\xEF\xBF\xBE", "<![CDATA[a" + R + "]]>"},
      {"U+FFFF", "\xEF\xBF\xBFz", "<![CDATA[" + R + "z]]>"},
      {"U+FEFF and U+FFFD stay", "\xEF\xBB\xBF\xEF\xBF\xBD",
       "<![CDATA[\xEF\xBB\xBF\xEF\xBF\xBD]]>"},
      // The output's own section opener before a line feed stays text.
      {"own opener before line feed", "<![CDATA[\n", "<![CDATA[<![CDATA[]]>&#xA;<![CDATA[]]>"},
  };
  for (const auto& c : cases) EXPECT_TRUE(same_bytes(junit_cdata(c.input), c.expected)) << c.label;
}

// The five rules applied one after another over the whole text, as
// replacements from left to right without overlap.
std::string replace_all(const std::string& text, std::string_view from, std::string_view to) {
  std::string result;
  std::size_t start = 0;
  // The search resumes after each match in the source text, so inserted text is never searched
  // again. `from` must not be empty: an empty one would match at the same place forever.
  for (std::size_t at; (at = text.find(from, start)) != std::string::npos;
       start = at + from.size()) {
    result.append(text, start, at - start);
    result += to;
  }
  result.append(text, start);
  return result;
}

// The order matters. Section ends in the text are split first, because the later steps insert
// "]]>" of their own, which must not be split.
std::string cdata_by_steps(const std::string& text) {
  std::string result = replace_all(text, "]]>", "]]]]><![CDATA[>");
  result = replace_all(result, "<?", "<]]><![CDATA[?");
  result = replace_all(result, "\n", "]]>&#xA;<![CDATA[");
  // Two line feeds leave "<![CDATA[]]>" between their references, and this drops it. It would also
  // eat an opener that belongs to the text, so this function suits only texts that cannot spell
  // one; the alphabet used below has neither "!" nor "[".
  result = replace_all(result, "<![CDATA[]]>", "");
  // The outer section is added after the removal, so an empty text still gives "<![CDATA[]]>".
  return "<![CDATA[" + result + "]]>";
}

TEST(JunitCdata, AgreesWithTheStepsOnEveryShortText) {
  // Every text of up to six characters from the ones the rules look at.
  const std::string alphabet = "]><?\na";
  // Grows the list length by length: [begin, end) holds the texts of the previous length, and each
  // is extended by each of the six characters. With the empty text that makes 1 + 6 + 36 + 216 +
  // 1296 + 7776 + 46656 = 55987 texts.
  std::vector<std::string> texts = {""};
  for (std::size_t begin = 0, length = 0; length < 6; ++length) {
    // Taken before the inner loop, which makes the list longer; testing against the live size
    // would never finish.
    const std::size_t end = texts.size();
    for (std::size_t i = begin; i < end; ++i) {
      for (const char c : alphabet) texts.push_back(texts[i] + c);
    }
    begin = end;
  }
  int differences = 0;
  for (const std::string& text : texts) {
    // The count goes up for every mismatch, but only the first five are printed, so a broken rule
    // does not flood the log with thousands of texts.
    if (junit_cdata(text) != cdata_by_steps(text) && ++differences <= 5) {
      ADD_FAILURE() << same_bytes(junit_cdata(text), cdata_by_steps(text)).message();
    }
  }
  EXPECT_EQ(differences, 0);
}

// The line feed needs a reference because an XML reader turns a raw one in an attribute into a
// space. ">" and the apostrophe may stand in a double-quoted value.
TEST(XmlAttribute, EscapesMarkupAndReplacesWhatXmlForbids) {
  const EscapeCase cases[] = {
      {"plain", "golden_setup", "golden_setup"},
      {"markup", "a&b<c>d\"e'f", "a&amp;b&lt;c>d&quot;e'f"},
      {"line feeds", "one\ntwo\n", "one&#xA;two&#xA;"},
      {"tab and carriage return stay", "a\tb\rc", "a\tb\rc"},
      {"control characters", "\x01x\x1b", R + "x" + R},
      {"U+FFFF", "\xEF\xBF\xBF", R},
      {"invalid UTF-8", "x\xC3", "x" + R},
      {"UTF-8 passes", "caf\xC3\xA9", "caf\xC3\xA9"},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(same_bytes(xml_attribute(c.input), c.expected)) << c.label;
}

TEST(Escaping, EmptyViews) {
  // A default view has a null data pointer and length zero, unlike "", which points at a
  // terminator.
  EXPECT_EQ(json_escape(std::string_view()), "");
  EXPECT_EQ(xml_attribute(std::string_view()), "");
  EXPECT_EQ(junit_cdata(std::string_view()), "<![CDATA[]]>");
}

TEST(Escaping, AppendingFormsKeepWhatIsThere) {
  // Starts with a character that the attribute form would escape, so the test would show if an
  // append touched earlier contents.
  std::string out = "<";
  append_json_escaped(out, "\"");
  append_junit_cdata(out, "x");
  append_xml_attribute(out, "&");
  EXPECT_EQ(out, "<\\\"<![CDATA[x]]>&amp;");
}

// --- The one-pass forms against the oracle of the two-pass escaping ---

// Pieces that every rule looks at, and the ways bytes fail to be UTF-8.
const std::vector<std::string>& fragments() {
  static const std::vector<std::string> pieces = {
      "a",
      "xyz",
      "]",
      "]]>",
      "<",
      "<?",
      ">",
      "\n",
      "\n\n",
      "\r",
      "\t",
      "\"",
      "\\",
      "&",
      std::string("\0", 1),
      "\x01",
      "\x1b",
      "\x1f",
      "\x7f",
      "\xC3\xA9",          // U+00E9
      "\xE2\x82\xAC",      // U+20AC
      "\xF0\x9F\x98\x80",  // U+1F600
      "\xEF\xBF\xBE",
      "\xEF\xBF\xBF",
      "\xEF\xBF\xBD",
      "\xEF\xBB\xBF",
      "\xEF",
      "\xEF\xBF",  // truncated
      "\xE2\x82",
      "\xF0\x9F\x98",  // truncated
      "\x80",
      "\xBF",
      "\xC0\xAF",
      "\xC1",
      "\xF5",
      "\xFF",                        // never valid
      "\xED\xA0\x80",                // a surrogate
      "\xF4\x90\x80\x80",            // above U+10FFFF
      "\xE0\x80\x80",                // overlong
      "0123456789abcdef0123456789",  // words of plain text
  };
  return pieces;
}

// Joining fragments makes cases the list does not hold: "]" with "]" and ">" forms a section end,
// and "\xE2\x82" followed by "\x80" becomes a valid character.
std::string random_text(std::mt19937& random, std::size_t pieces) {
  std::uniform_int_distribution<std::size_t> pick(0, fragments().size() - 1);
  std::string text;
  for (std::size_t i = 0; i < pieces; ++i) text += fragments()[pick(random)];
  return text;
}

using WriteForm = std::function<void(ChunkWriter&, std::string_view)>;

// Writes the text through a chunk writer of `chunk` bytes and joins what
// reached the output.
std::string written(const WriteForm& form, std::string_view text, std::size_t chunk) {
  RecordingOutput out;
  std::string buffer;
  ChunkWriter writer(out, buffer, chunk);
  form(writer, text);
  // Finish before reading the output, as the last bytes may still be waiting in the buffer. A
  // false result means success.
  EXPECT_FALSE(writer.finish());
  return out.all();
}

struct Form {
  const char* name;
  std::function<std::string(std::string_view)> oracle;
  // Empty for the form that only writes. Callers test it and `write` first, since calling an empty
  // std::function throws.
  std::function<std::string(std::string_view)> appended;
  WriteForm write;  // none for the forms that only append
};

std::vector<Form> forms() {
  return {
      {"json text", escaping_oracle::json_text,
       [](std::string_view t) {
         std::string out;
         append_json_text(out, t);
         return out;
       },
       write_json_text},
      {"json escaped", escaping_oracle::json_escaped,
       [](std::string_view t) { return json_escape(t); }, nullptr},
      {"cdata", escaping_oracle::junit_cdata, [](std::string_view t) { return junit_cdata(t); },
       write_junit_cdata},
      {"attribute", escaping_oracle::xml_attribute,
       [](std::string_view t) { return xml_attribute(t); }, nullptr},
      {"lossy", [](std::string_view t) { return decode_utf8_lossy(t); }, nullptr, write_utf8_lossy},
  };
}

// Chunk sizes that put a boundary inside every escape and every UTF-8
// sequence somewhere, and one that holds every text whole.
constexpr std::size_t kChunks[] = {1, 2, 3, 4, 5, 7, 8, 9, 16, 4096};

TEST(EscapingInOnePass, GivesTheOraclesBytesForEveryForm) {
  std::mt19937 random(20250125);
  for (int round = 0; round < 1500; ++round) {
    // One to forty pieces: round 0 uses one, round 39 forty, and round 40 starts again at one.
    const std::string text = random_text(random, 1 + static_cast<std::size_t>(round % 40));
    for (const Form& form : forms()) {
      const std::string expected = form.oracle(text);
      if (form.appended) {
        ASSERT_TRUE(same_bytes(form.appended(text), expected))
            << form.name << " of " << ::testing::PrintToString(text);
      }
      if (!form.write) continue;
      for (const std::size_t chunk : kChunks) {
        ASSERT_TRUE(same_bytes(written(form.write, text, chunk), expected))
            << form.name << " in chunks of " << chunk << " of " << ::testing::PrintToString(text);
      }
    }
  }
}

// A boundary at every offset of a multi-byte character, a bad sequence and
// each escape, with runs of plain text long enough to be handed on early.
TEST(EscapingInOnePass, ChunkBoundaryAtEveryOffset) {
  for (const std::string& piece : fragments()) {
    for (std::size_t before = 0; before < 12; ++before) {
      // The piece comes twice so that two escapes, or two bad sequences, meet with an empty run
      // between them. With three bytes before it and chunks of four, a three-byte character has
      // its first byte in one chunk and the other two past the boundary.
      const std::string text = concat({std::string(before, 'p'), piece, piece, "qqqqqqqqq"});
      for (const Form& form : forms()) {
        if (!form.write) continue;
        for (const std::size_t chunk : kChunks) {
          ASSERT_TRUE(same_bytes(written(form.write, text, chunk), form.oracle(text)))
              << form.name << " in chunks of " << chunk << " of " << ::testing::PrintToString(text);
        }
      }
    }
  }
}

TEST(EscapingInOnePass, EmptyTextsAndEmptyRuns) {
  const EscapeCase json[] = {
      {"empty", "", ""},
      {"escapes side by side", "\n\n\"\\", "\\n\\n\\\"\\\\"},
      {"bad bytes side by side", "\xFF\xFE", R + R},
  };
  for (const auto& c : json) {
    // The smallest chunk is one byte, less than any escape, so here each escape is longer than the
    // chunk it goes through.
    for (const std::size_t chunk : kChunks) {
      EXPECT_TRUE(same_bytes(written(write_json_text, c.input, chunk), c.expected)) << c.label;
    }
  }
  // An empty text never enters the walk's loop. The CDATA form still puts its opening and closing
  // marks; the lossy form puts nothing.
  for (const std::size_t chunk : kChunks) {
    EXPECT_EQ(written(write_junit_cdata, "", chunk), "<![CDATA[]]>");
    EXPECT_EQ(written(write_utf8_lossy, "", chunk), "");
  }
}

// A long valid run goes out in chunk-sized writes, not in one,
// as the console and the files are given captured output.
TEST(EscapingInOnePass, LongValidRunsAreWrittenInChunks) {
  // Records the largest single write as well as the bytes, because the joined text alone cannot
  // show how it was cut. Coloured writes go through the same count.
  class Sizes final : public Output {
   public:
    std::error_code write(std::string_view bytes) override {
      all += bytes;
      largest = std::max(largest, bytes.size());
      return {};
    }
    std::error_code write_colored(std::string_view bytes, Color) override { return write(bytes); }
    std::string all;
    std::size_t largest = 0;
  };
  // No byte here is special, so nothing but the chunk limit can end the run.
  const std::string text(100, 'x');
  Sizes out;
  std::string buffer;
  ChunkWriter writer(out, buffer, 16);
  write_utf8_lossy(writer, text);
  ASSERT_FALSE(writer.finish());
  EXPECT_EQ(out.all, text);
  // With 100 bytes and no write above 16, at least seven writes were made. Asking for exactly 16
  // also rules out output that only dribbles out in smaller pieces.
  EXPECT_EQ(out.largest, 16u);
}

}  // namespace
}  // namespace runner
