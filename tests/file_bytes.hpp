// Whole files read and written as bytes, through files the tools that
// scenarios start never inherit; and the replacement of a file that never
// leaves it half written.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace golden {

// Appends the bytes of the regular file (links followed) to `bytes`.
// Anything else, a named pipe or a device say, is refused without being
// opened in a way that waits: runner::platform::is_not_a_regular_file
// tells that error.
std::error_code read_all(const std::filesystem::path& file, std::string& bytes);

// Creates the file, or replaces what it holds, with the bytes.
std::error_code write_all(const std::filesystem::path& file, std::string_view bytes);

// Gives the file the bytes through a new file beside it, "<file>.tmp-<random
// hex>", renamed over it once complete: whenever the process stops, the file
// holds its former bytes or the new ones, never a part. The new file is
// removed when a step fails.
std::error_code replace_atomically(const std::filesystem::path& file, std::string_view bytes);

}  // namespace golden
