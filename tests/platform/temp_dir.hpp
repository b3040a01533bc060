// Uniquely named directories under the system's temporary directory, and
// their removal.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace golden::platform {

// The system's temporary directory: TEST_TMPDIR when set and not empty (a
// build system's test protocol); else TMPDIR when set and not empty, else
// /tmp; on Windows the user's (GetTempPath2W where the system has it, else
// GetTempPathW: TMP, TEMP or the user's profile).
std::string system_temp_dir();

// Creates a new, empty directory named `prefix` and a unique random suffix
// under the system's temporary directory, readable only by the user, and
// stores its path in `path` (UTF-8, the platform's separators).
std::error_code make_temp_dir(std::string_view prefix, std::string& path);

// Called with a directory's name just before the removal goes into it: the
// seam through which tests change the tree under the removal's feet.
struct DescentProbe {
  void (*before_descent)(void* context, std::string_view name) = nullptr;
  void* context = nullptr;
};

// Removes the directory and everything below it. No symbolic link is ever
// followed, however the tree changes while it is removed: each directory is
// opened relative to its parent's descriptor and each entry removed relative
// to it, so a directory swapped for a link can only make the removal stop
// short. On Windows the same holds for junctions and every other reparse
// point, each entry is opened by its handle relative to its directory's and
// deleted through that handle, and read-only entries are made writable
// first. Depth is not limited by the length of a path. Removal is best
// effort: whatever cannot be removed stays, silently.
void remove_tree(const std::string& path, DescentProbe probe = {}) noexcept;

}  // namespace golden::platform
