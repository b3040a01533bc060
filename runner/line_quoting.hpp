// How the line diff writes one line: quoted, with everything a console would
// not show as itself escaped, so that lines that look alike read apart.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace runner::text_diff {

// The line in double quotes: a line feed written "\n", a carriage return
// "\r", a tab "\t", a quote and a backslash with a backslash before them;
// another control byte and a byte that is not part of well-formed UTF-8
// "\x<two hex digits>"; a character of the categories Cc, Cf, Zl or Zp
// "\u{<hex code point>}" (lower case, no leading zeros). Every other byte
// stands as itself.
std::string quoted_line(std::string_view line);

// The length of the longest start of `line` of at most `most` bytes that does
// not end inside a well-formed UTF-8 sequence.
std::size_t whole_characters(std::string_view line, std::size_t most);

}  // namespace runner::text_diff
