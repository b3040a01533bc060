// Writing a whole buffer to a descriptor, for the seams that write (the
// console, files). POSIX systems only.
#pragma once

#include <string_view>
#include <system_error>

namespace runner::platform {

// Writes every byte, again after a short write or an interrupted call; the
// error of the first write that fails.
std::error_code write_all(int fd, std::string_view bytes);

}  // namespace runner::platform
