#include "runner/report_escaping.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/machine_reports_testing.hpp"

namespace runner {
namespace {

using report_testing::concat;
using report_testing::same_bytes;

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

struct EscapeCase {
  const char* label;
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
  for (int value = 0; value < 256; ++value) {
    const std::string byte(1, static_cast<char>(value));
    const std::string escaped = json_escape(byte);
    const bool must_escape = value < 0x20 || value == 0x7F || value == '"' || value == '\\';
    EXPECT_EQ(escaped != byte, must_escape) << "byte " << value;
    if (must_escape) {
      EXPECT_EQ(escaped[0], '\\') << "byte " << value;
    }
  }
}

// Plain text is skipped a word at a time: a special byte must be found at
// any offset within a word, and between words.
TEST(JsonEscape, FindsSpecialBytesAtEveryOffset) {
  for (int value = 0; value < 256; ++value) {
    const std::string byte(1, static_cast<char>(value));
    for (std::size_t offset = 0; offset < 17; ++offset) {
      const std::string before(offset, 'a');
      const std::string after(20 - offset, 'b');
      ASSERT_EQ(json_escape(concat({before, byte, after})),
                concat({before, json_escape(byte), after}))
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
    for (std::size_t offset = 0; offset < 17; ++offset) {
      const std::string before(offset, 'a');
      const std::string after(20 - offset, 'b');
      ASSERT_TRUE(same_bytes(junit_cdata(concat({before, c.input, after})),
                             concat({"<![CDATA[", before, c.expected, after, "]]>"})))
          << c.label << " at " << offset;
    }
  }
}

TEST(JsonText, ReplacesInvalidUtf8BeforeEscaping) {
  std::string line = "\"";
  append_json_text(line, "a\xFF\tb\xE2\x82");
  EXPECT_TRUE(same_bytes(line, "\"a" + R + "\\tb" + R));
}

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
  for (std::size_t at; (at = text.find(from, start)) != std::string::npos;
       start = at + from.size()) {
    result.append(text, start, at - start);
    result += to;
  }
  result.append(text, start);
  return result;
}

std::string cdata_by_steps(const std::string& text) {
  std::string result = replace_all(text, "]]>", "]]]]><![CDATA[>");
  result = replace_all(result, "<?", "<]]><![CDATA[?");
  result = replace_all(result, "\n", "]]>&#xA;<![CDATA[");
  result = replace_all(result, "<![CDATA[]]>", "");
  return "<![CDATA[" + result + "]]>";
}

TEST(JunitCdata, AgreesWithTheStepsOnEveryShortText) {
  // Every text of up to six characters from the ones the rules look at.
  const std::string alphabet = "]><?\na";
  std::vector<std::string> texts = {""};
  for (std::size_t begin = 0, length = 0; length < 6; ++length) {
    const std::size_t end = texts.size();
    for (std::size_t i = begin; i < end; ++i) {
      for (const char c : alphabet) texts.push_back(texts[i] + c);
    }
    begin = end;
  }
  int differences = 0;
  for (const std::string& text : texts) {
    if (junit_cdata(text) != cdata_by_steps(text) && ++differences <= 5) {
      ADD_FAILURE() << same_bytes(junit_cdata(text), cdata_by_steps(text)).message();
    }
  }
  EXPECT_EQ(differences, 0);
}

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
  EXPECT_EQ(json_escape(std::string_view()), "");
  EXPECT_EQ(xml_attribute(std::string_view()), "");
  EXPECT_EQ(junit_cdata(std::string_view()), "<![CDATA[]]>");
}

TEST(Escaping, AppendingFormsKeepWhatIsThere) {
  std::string out = "<";
  append_json_escaped(out, "\"");
  append_junit_cdata(out, "x");
  append_xml_attribute(out, "&");
  EXPECT_EQ(out, "<\\\"<![CDATA[x]]>&amp;");
}

}  // namespace
}  // namespace runner
