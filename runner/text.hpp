// Text helpers shared by the fixture and the reports.
#pragma once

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

}  // namespace runner
