// Uniquely named directories under the system's temporary directory, and
// their removal.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace runner::platform {

// The system's temporary directory: TMPDIR when set and not empty, else /tmp.
std::string system_temp_dir();

// Creates a new, empty directory named `prefix` and a unique random suffix
// under the system's temporary directory, readable only by the user, and
// stores its path in `path`.
std::error_code make_temp_dir(std::string_view prefix, std::string& path);

// Removes the directory and everything below it without following symbolic
// links. Removal is best effort: whatever cannot be removed stays, silently.
void remove_tree(const std::string& path) noexcept;

}  // namespace runner::platform
