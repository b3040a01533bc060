#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "runner/platform/files.hpp"

namespace runner::platform {

std::FILE* open_file(const std::string& path, const char* mode) {
  // "e" asks for O_CLOEXEC at the open itself: a descriptor marked later
  // could leak into a child that a parallel test starts in between.
  const std::string mode_cloexec = std::string(mode) + "e";
  return std::fopen(path.c_str(), mode_cloexec.c_str());
}

void reserve_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // Open for the other direction, so that using it fails with EBADF just
    // as the closed descriptor did. The lowest free number is this one,
    // since the lower ones are open by now.
    const int placeholder = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (placeholder >= 0 && placeholder != fd) {
      // Not the lowest free number after all; nothing better can be done.
      (void)::close(placeholder);
    }
  }
}

}  // namespace runner::platform
