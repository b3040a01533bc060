// Files the runner and the suite open and read: never inherited by the
// child processes that tests start, and never on a standard descriptor.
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

// Puts a placeholder on each standard descriptor (input, output, error)
// that is closed at start, so that no file opened later takes its number
// and receives what was meant for the console. Reading or writing through a
// placeholder fails as it would on the closed descriptor. Nothing to do on
// Windows, where the console is written through the standard handles.
void reserve_standard_descriptors();

// Appends the bytes of the regular file at `path` (links followed) to
// `bytes`. Anything else is refused before it is opened, so that reading
// never waits for a writer that may never come: a directory with the
// system's error for it, a named pipe or a device with a not_a_regular_file
// error.
std::error_code read_file(const std::string& path, std::string& bytes);

// The error of read_file for a path that names neither a regular file nor
// a directory. Its message says what stands there instead: "a named pipe,
// not a regular file".
enum class NotRegular { NamedPipe = 1, Device, Socket, Other };
std::error_code not_a_regular_file(NotRegular what);
bool is_not_a_regular_file(std::error_code error);

// Writes `bytes` to a new file beside `path` and renames it over `path`, so
// that a reader finds the former file or the whole new one, never a part.
// The new file is removed again when a step fails.
std::error_code replace_file(const std::string& path, std::string_view bytes);

// Removes the file.
std::error_code remove_file(const std::string& path);

}  // namespace runner::platform
