// The ids' directories below veskery/: which there are, and removing one
// with everything in it, at any length of path.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// The names of the directories in `dir`, in no particular order; none when
// it is missing or cannot be read.
std::vector<std::string> directory_names(const std::filesystem::path& dir);

// Removes `dir` and everything below it; no error when it is not there.
std::error_code remove_directory_tree(const std::filesystem::path& dir);
