// The files seam on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "runner/io_error.hpp"
#include "runner/platform/files.hpp"
#include "runner/platform/write_all_posix.hpp"

namespace runner::platform {
namespace {

// Closes the descriptor when the scope ends; a failing close of a file
// written to is checked by its writer before that.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) (void)::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes it now: the error of a write that close reports.
  std::error_code close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return last_os_error();
    return {};
  }

 private:
  int fd_;
};

NotRegular kind_of(mode_t mode) {
  if (S_ISFIFO(mode)) return NotRegular::NamedPipe;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return NotRegular::Device;
  if (S_ISSOCK(mode)) return NotRegular::Socket;
  return NotRegular::Other;
}

// Why a file of this mode is not read: the system's own error for a
// directory, one of ours for the rest.
std::error_code not_read(mode_t mode) {
  if (S_ISDIR(mode)) return {EISDIR, std::system_category()};
  return not_a_regular_file(kind_of(mode));
}

}  // namespace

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

std::error_code read_file(const std::string& path, std::string& bytes) {
  // Looked at before it is opened: opening a named pipe waits for a writer,
  // and opening some devices acts on them.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return last_os_error();
  if (!S_ISREG(status.st_mode)) return not_read(status.st_mode);
  // Without waiting, and looked at again, should another file have taken
  // the name in between.
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!file.valid()) return last_os_error();
  if (::fstat(file.get(), &status) != 0) return last_os_error();
  if (!S_ISREG(status.st_mode)) return not_read(status.st_mode);
  // On the heap: scenarios run on worker threads, whose stacks may be small.
  constexpr std::size_t kChunk = 64 * 1024;
  const std::unique_ptr<char[]> buffer(new char[kChunk]);
  for (;;) {
    const ssize_t count = ::read(file.get(), buffer.get(), kChunk);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return last_os_error();
    if (count == 0) return {};
    bytes.append(buffer.get(), static_cast<std::size_t>(count));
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
