#include "runner/text.hpp"

#include <gtest/gtest.h>

namespace runner {
namespace {

struct DecodeCase {
  const char* label;
  std::string bytes;
  std::string text;
};

const std::string R = "\xEF\xBF\xBD";

TEST(DecodeUtf8Lossy, ReplacesEachMaximalSubpart) {
  const DecodeCase cases[] = {
      {"ascii", "plain text", "plain text"},
      {"empty", "", ""},
      {"valid multi-byte", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"stray continuation",
       "a\x80"
       "b",
       "a" + R + "b"},
      {"two stray continuations", "\x80\xBF", R + R},
      {"truncated 3-byte at end", "a\xE2\x82", "a" + R},
      {"truncated 4-byte then ascii", "\xF0\x9F\x98z", R + "z"},
      {"overlong 2-byte lead", "\xC0\xAF", R + R},
      {"overlong 3-byte", "\xE0\x80\xAF", R + R + R},
      {"surrogate", "\xED\xA0\x80", R + R + R},
      {"above U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
      {"invalid lead F5", "\xF5\x80", R + R},
      {"truncated then valid", "\xE2\x82\xC3\xA9", R + "\xC3\xA9"},
      {"lone FF", "x\xFFy", "x" + R + "y"},
      // Longer texts: whole words of ASCII are skipped before a check.
      {"stray after two words", "0123456789abcdef\x80", "0123456789abcdef" + R},
      {"valid inside words",
       "01234567\xC3\xA9"
       "89abcdef\xF0\x9F\x98\x80"
       "0123456789",
       "01234567\xC3\xA9"
       "89abcdef\xF0\x9F\x98\x80"
       "0123456789"},
      {"truncated after a word", "0123456789\xE2\x82", "0123456789" + R},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_utf8_lossy(c.bytes), c.text) << c.label;
    EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.text) << c.label;
  }
}

TEST(QuotedText, EscapesWhatIsNotPrintable) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"", "\"\""},
      {"plain text", "\"plain text\""},
      {"it's", "\"it's\""},
      {"\x1b[0m", "\"\\u{1b}[0m\""},
      {"\xC2\x85 \xC2\xA0", "\"\\u{85} \xC2\xA0\""},  // NEL escaped, no-break space kept
      {"\xE2\x80\x8B", "\"\\u{200b}\""},              // zero-width space
      {"\xEF\xBB\xBF", "\"\\u{feff}\""},              // byte-order mark
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},   // emoji stays
      {"\xFF", "\"\xEF\xBF\xBD\""},                   // invalid byte reads as U+FFFD
  };
  for (const auto& [text, quoted] : rows) EXPECT_EQ(quoted_text(text), quoted) << text;
}

TEST(CopyTellingAscii, CopiesEveryByteAndFindsAHighByteAnywhere) {
  // Every length across three blocks of sixteen and a tail, with no high
  // byte and with one at each position in turn.
  for (std::size_t length = 0; length <= 50; ++length) {
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) bytes += static_cast<char>('a' + i % 26);
    for (std::size_t high = 0; high <= length; ++high) {
      std::string text = bytes;
      if (high < length) text[high] = static_cast<char>(high % 2 == 0 ? 0x80 : 0xFF);
      std::string copy(length + 1, '#');
      const bool ascii = copy_telling_ascii(copy.data(), text);
      EXPECT_EQ(ascii, high == length) << "length " << length << ", high byte at " << high;
      EXPECT_EQ(copy, text + '#') << "length " << length << ", high byte at " << high;
    }
  }
}

}  // namespace
}  // namespace runner
