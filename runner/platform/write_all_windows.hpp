// Writing a whole buffer to a handle, for the seams that write (the console,
// files). Windows only.
#pragma once

#include <windows.h>

#include <string_view>
#include <system_error>

namespace runner::platform {

// Writes every byte through WriteFile (no line-ending translation), again
// after a short write; the error of the first write that fails.
std::error_code write_all(HANDLE handle, std::string_view bytes);

}  // namespace runner::platform
