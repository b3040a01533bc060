// Process-wide signal settings of the runner.
#pragma once

namespace runner::platform {

// Makes a write to a closed pipe fail with an error instead of ending the
// process. Child processes still start with the default disposition.
void ignore_broken_pipe();

}  // namespace runner::platform
