// The process's exit statuses.
#pragma once

namespace runner {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 101;

}  // namespace runner
