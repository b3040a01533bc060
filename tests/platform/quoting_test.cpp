/*
 * Compares both quoting functions with expected texts written out by hand; no program is started
 * and nothing is parsed back.
 */
#include "tests/platform/quoting.hpp"

#include <gtest/gtest.h>

#include <string>

namespace golden::platform {
namespace {

// In the case of one backslash and a double quote, the backslash is doubled and one more escapes
// the quote, which makes three.
TEST(QuoteArgument, QuotesOnlyWhatTheParsingWouldSplitOrDrop) {
  const struct {
    std::string argument;
    std::string quoted;
  } cases[] = {
      {"plain", "plain"},
      {R"(C:\dir\file)", R"(C:\dir\file)"},
      {"", R"("")"},
      {"a b", R"("a b")"},
      {"tab\there", "\"tab\there\""},
      {"line\nfeed", "\"line\nfeed\""},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(\")", R"("\\\"")"},
      {R"(trailing\)", R"(trailing\)"},
      {R"(trailing space\ )", R"("trailing space\ ")"},
      {R"(ends in two\\ )", R"("ends in two\\ ")"},
      {R"(with space\)", R"("with space\\")"},
      {R"(a\\"b c)", R"("a\\\\\"b c")"},
      {"'single' quotes", R"("'single' quotes")"},
  };
  for (const auto& c : cases) EXPECT_EQ(quote_argument(c.argument), c.quoted) << c.argument;
}

// Unlike an argument, a plain name such as bash is quoted too.
TEST(QuoteProgramName, AlwaysInDoubleQuotesWithBackslashesKept) {
  EXPECT_EQ(quote_program_name(R"(C:\a dir\vesk.exe)"), R"("C:\a dir\vesk.exe")");
  EXPECT_EQ(quote_program_name("bash"), R"("bash")");
}

}  // namespace
}  // namespace golden::platform
