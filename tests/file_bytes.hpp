// Whole files read and written as bytes, through files the tools that
// scenarios start never inherit.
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

}  // namespace golden
