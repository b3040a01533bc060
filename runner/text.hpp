// Text helpers shared by the fixture and the reports: UTF-8 decoding and
// checking, code points, white space, and text quoted for messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace runner {

// Decodes bytes as UTF-8, replacing each invalid sequence with U+FFFD by the
// "maximal subpart" practice: a truncated but otherwise well-formed prefix of
// a sequence becomes one U+FFFD; any other bad byte becomes one U+FFFD of its
// own.
std::string decode_utf8_lossy(std::string_view bytes);

// Whether the bytes are valid UTF-8 as they stand.
bool is_valid_utf8(std::string_view bytes);

// Whether every byte is below 0x80: ASCII, and so valid UTF-8. Cheap enough
// to ask of every line a test prints.
bool is_ascii(std::string_view bytes);

// Copies the bytes to `to` (room for all of them, not overlapping them) and
// tells whether they are ASCII, reading each byte once: checking a line
// while it is copied costs a fraction of checking it first.
bool copy_telling_ascii(char* to, std::string_view bytes) noexcept;

// The length of the well-formed UTF-8 sequence that starts at `at`, or, when
// it is ill-formed, the length of its maximal subpart as a negative number
// (at least 1): what decode_utf8_lossy replaces with one U+FFFD.
int utf8_sequence_length(std::string_view bytes, std::size_t at);

// The code point that starts at `at` in valid UTF-8; `at` moves past it.
char32_t next_code_point(std::string_view utf8, std::size_t& at);

// Whether the code point has the Unicode White_Space property.
bool is_white_space(char32_t point);

// Valid UTF-8 without white space (by the property above) at either end.
std::string_view trim_white_space(std::string_view utf8);

// Text between double quotes with quotes, backslashes and characters that
// are not printable escaped ("\n", "\u{7f}"). Bytes that are not UTF-8
// read as U+FFFD.
std::string quoted_text(std::string_view text);

// A relative path with the platform's separator: each "/" becomes a
// backslash on Windows; elsewhere the text stays as it is.
std::string with_native_separators(std::string_view path);

}  // namespace runner
