// Removing a directory tree on Windows through handles, never through the
// paths of its entries: what the temporary directories' removal and the
// stand-in's state share. Windows only.
#pragma once

#include <string>
#include <system_error>

#include "tests/platform/temp_dir.hpp"

namespace golden::platform {

// Removes the directory at `path` (UTF-8) and everything below it as
// remove_tree does (see temp_dir.hpp), however long the paths in it grow, and
// says how it went: no error when nothing was there or all of it is gone,
// else the first error met. Whatever could not be removed stays.
std::error_code remove_tree_reporting(const std::string& path, DescentProbe probe = {}) noexcept;

}  // namespace golden::platform
