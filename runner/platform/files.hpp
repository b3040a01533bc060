// Files the runner and the suite open: never inherited by the child
// processes that tests start, and never on a standard descriptor.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>

namespace runner::platform {

// Opens a file through stdio (mode as for fopen: "rb", "wb"; the path in
// UTF-8) with its descriptor closed on exec, or its handle not inheritable,
// so that no child process inherits it. Null on failure, with the error
// that last_os_error gives.
std::FILE* open_file(const std::string& path, const char* mode);

// Creates the file, or empties it when it exists, for writing through stdio
// like open_file(path, "wb"), and lets other processes read, write, rename
// and delete it while it is open: Windows refuses to delete a file that its
// C library opened until it is closed.
std::FILE* create_shared_file(const std::string& path);

// Puts a placeholder on each standard descriptor (input, output, error)
// that is closed at start, so that no file opened later takes its number
// and receives what was meant for the console. Reading or writing through a
// placeholder fails as it would on the closed descriptor. Nothing to do on
// Windows, where the console is written through the standard handles.
void reserve_standard_descriptors();

// Writes `bytes` to a new file beside `path` and renames it over `path`, so
// that a reader finds the former file or the whole new one, never a part.
// The new file is removed again when a step fails.
std::error_code replace_file(const std::string& path, std::string_view bytes);

// Removes the file.
std::error_code remove_file(const std::string& path);

}  // namespace runner::platform
