// Growth of the byte strings that can reach hundreds of MiB: captured output
// and the report lines and fragments that carry it.
#pragma once

#include <cstddef>
#include <string>

namespace runner {

// Makes room for at least `needed` bytes, growing geometrically: twofold,
// and fourfold past a few MiB. There the new room is fresh memory advised to
// use large pages before the old bytes are copied in, so that filling it
// does not fault page by page.
void reserve_text(std::string& text, std::size_t needed);

}  // namespace runner
