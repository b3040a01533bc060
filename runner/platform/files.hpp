// Files the runner and the suite open, read and write: never inherited by
// the child processes that tests start, never on a standard descriptor,
// and never replacing or removing what is not theirs to replace.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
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

// What write_file does with a destination that is a symbolic link (on
// Windows, any reparse point).
enum class LinkHandling {
  // The link stays, and what it points at is written in place.
  WriteTarget,
  // The link itself is replaced by a regular file; what it points at is
  // never written.
  ReplaceLink,
};

// Gives the destination `path` the bytes.
// - A regular file, or a path where nothing stands, gets them through a new
//   file beside it, created exclusively under an unguessable name
//   ("<path>.tmp-<32 hex digits>") and renamed over the path once complete:
//   a reader finds the former file or the whole new one, never a part. The
//   new file is removed when a step fails, and by remove_temporary_files
//   when a run is cut short; on Linux it has no name at all until it is
//   complete, so that not even a killed process leaves it behind.
// - Anything else (a device such as the null device, a named pipe, a
//   terminal) is written in place and is never renamed onto or removed; so
//   is what a link points at under LinkHandling::WriteTarget, a regular
//   file there being emptied first, as a shell's redirection does. A link
//   that points nowhere is an error then: nothing is created through it.
std::error_code write_file(const std::string& path, std::string_view bytes, LinkHandling links);

// Removes the temporary files that write_file is writing at this moment,
// for a run cut short: safe to call from any thread while writes go on.
// From then on write_file makes no temporary file and fails instead.
void remove_temporary_files() noexcept;

// Which file a path names, whatever its name: the device and the file's
// number there (on Windows, the volume's serial number and the file index).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// Creates an empty regular file at `path`, only where nothing stands: not
// a file, not a link (dangling or not), not a device. Gives the new file's
// identity, or nullopt when something was there already, which is left as
// it is.
std::error_code create_new_file(const std::string& path, std::optional<FileIdentity>& created);

// Removes what stands at `path` when it is the file that create_new_file
// made (the same identity); fails with a not_the_created_file error, and
// leaves it alone, when something else stands there now.
std::error_code remove_created_file(const std::string& path, const FileIdentity& created);

// The error of remove_created_file for a path where another file stands now.
std::error_code not_the_created_file();

// Removes the file or link.
std::error_code remove_file(const std::string& path);

}  // namespace runner::platform
