// What the systems' sources of the files seam share: the names of the
// temporary files that write_file makes, and the list of those being
// written now, for remove_temporary_files.
#pragma once

#include <functional>
#include <string>
#include <system_error>

namespace runner::platform {

// "<path>.tmp-<32 hex digits>": a name no one can guess, for a temporary
// file beside the destination.
std::string temporary_name(const std::string& path);

// Calls `create` (which makes the temporary file at `temporary`) while the
// list is held, and keeps the name on the list when it succeeds; so a run
// cut short during the call still finds the file afterwards. Fails with
// "operation canceled", without calling it, once remove_temporary_files has
// run.
std::error_code create_listed(const std::string& temporary,
                              const std::function<std::error_code()>& create);

// Takes the name off the list: the file is renamed into place or removed.
void unlist(const std::string& temporary);

}  // namespace runner::platform
