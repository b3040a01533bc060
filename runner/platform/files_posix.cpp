#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "runner/io_error.hpp"
#include "runner/platform/files.hpp"
#include "runner/platform/write_all_posix.hpp"

namespace runner::platform {

std::error_code write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return last_os_error();
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

std::FILE* open_file(const std::string& path, const char* mode) {
  // "e" asks for O_CLOEXEC at the open itself: a descriptor marked later
  // could leak into a child that a parallel test starts in between.
  const std::string mode_cloexec = std::string(mode) + "e";
  return std::fopen(path.c_str(), mode_cloexec.c_str());
}

// Nothing here keeps another process from a file that is open.
std::FILE* create_shared_file(const std::string& path) { return open_file(path, "wb"); }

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

std::error_code replace_file(const std::string& path, std::string_view bytes) {
  // The process id keeps two processes writing the same file apart; a file
  // of that name left by an earlier process of the same id is overwritten.
  const std::string temporary = path + ".tmp." + std::to_string(::getpid());
  const int fd =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return last_os_error();
  std::error_code error = write_all(fd, bytes);
  if (::close(fd) != 0 && !error) error = last_os_error();
  if (!error && ::rename(temporary.c_str(), path.c_str()) != 0) error = last_os_error();
  // The temporary file is the one thing left to clean up; a failure to
  // remove it changes nothing about the error already reported.
  if (error) (void)::unlink(temporary.c_str());
  return error;
}

std::error_code remove_file(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return last_os_error();
  return {};
}

}  // namespace runner::platform
