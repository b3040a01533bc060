// What the systems' sources of the files seam share: the names of the
// temporary files that write_file makes.
#pragma once

#include <string>

namespace runner::platform {

// "<path>.tmp-<32 hex digits>": a name no one can guess, for a temporary
// file beside the destination.
std::string temporary_name(const std::string& path);

}  // namespace runner::platform
