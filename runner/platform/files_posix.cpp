// The files seam on POSIX systems: only the system's file calls, and Linux's unnamed files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "runner/platform/files.hpp"
#include "runner/platform/os_error.hpp"
#include "runner/platform/temporary_files.hpp"
#include "runner/platform/write_all_posix.hpp"

namespace runner::platform {
namespace {

// Linux's unnamed files, 0 where the system has none: the named way serves
// then.
#ifdef O_TMPFILE
constexpr int kUnnamedFile = O_TMPFILE;
#else
constexpr int kUnnamedFile = 0;
#endif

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

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Writes every byte and closes the descriptor: the first error.
std::error_code write_and_close(Descriptor& file, std::string_view bytes) {
  std::error_code error = write_all(file.get(), bytes);
  const std::error_code closed = file.close();
  return error ? error : closed;
}

// Renames the listed temporary file over the destination, or removes it
// when that fails or an earlier step did.
std::error_code rename_into_place(const std::string& temporary, const std::string& path,
                                  std::error_code error) {
  if (!error && ::rename(temporary.c_str(), path.c_str()) != 0) error = last_os_error();
  // The temporary file is the one thing left to clean up; a failure to
  // remove it changes nothing about the error already reported.
  if (error) (void)::unlink(temporary.c_str());
  unlist(temporary);
  return error;
}

// Gives the unnamed file a name beside the destination (an unguessable one:
// linking fails where any file stands), then renames it over the
// destination. Linking through /proc needs no privilege, unlike
// AT_EMPTY_PATH.
std::error_code link_into_place(const Descriptor& file, const std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(file.get());
  const std::string temporary = temporary_name(path);
  const std::error_code linked = create_listed(temporary, [&]() -> std::error_code {
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      return last_os_error();
    }
    return {};
  });
  if (linked) return linked;
  return rename_into_place(temporary, path, {});
}

// Whether an unnamed file can be made and linked into place here: the
// system has them, and /proc, through which it is linked, is there.
bool unnamed_files_usable() { return kUnnamedFile != 0 && ::access("/proc/self/fd", X_OK) == 0; }

// Whether O_TMPFILE failed because the file system lacks it, as opposed to
// a fault of the directory that the named way meets too.
bool unnamed_files_unsupported(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

std::error_code replace_by_rename(const std::string& path, std::string_view bytes) {
  if (unnamed_files_usable()) {
    Descriptor unnamed(
        ::open(directory_of(path).c_str(), kUnnamedFile | O_WRONLY | O_CLOEXEC, 0666));
    if (unnamed.valid()) {
      if (std::error_code error = write_all(unnamed.get(), bytes)) return error;
      // Linked before it is closed: linking needs the descriptor.
      const std::error_code error = link_into_place(unnamed, path);
      const std::error_code closed = unnamed.close();
      return error ? error : closed;
    }
    if (!unnamed_files_unsupported(errno)) return last_os_error();
  }
  const std::string temporary = temporary_name(path);
  int fd = -1;
  // Exclusive, not through a link: a file planted at the name is an error,
  // never written.
  const std::error_code created = create_listed(temporary, [&]() -> std::error_code {
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return last_os_error();
    return {};
  });
  if (created) return created;
  Descriptor named(fd);
  return rename_into_place(temporary, path, write_and_close(named, bytes));
}

std::error_code write_in_place(const std::string& path, std::string_view bytes) {
  // No O_CREAT: nothing is created through a link that points nowhere.
  // Opening a named pipe waits for its reader, as a shell's redirection
  // does.
  Descriptor file(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
  if (!file.valid()) return last_os_error();
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return last_os_error();
  // Only a regular file has former bytes to drop; a device or a pipe takes
  // no truncation.
  if (S_ISREG(status.st_mode) && ::ftruncate(file.get(), 0) != 0) return last_os_error();
  return write_and_close(file, bytes);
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

std::error_code write_file(const std::string& path, std::string_view bytes, LinkHandling links) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    if (errno != ENOENT) return last_os_error();
    return replace_by_rename(path, bytes);
  }
  // Between this look and the rename another entry may take the name; only
  // someone who may write the directory can do that, and could replace the
  // destination anyway.
  if (S_ISREG(status.st_mode)) return replace_by_rename(path, bytes);
  if (S_ISLNK(status.st_mode) && links == LinkHandling::ReplaceLink) {
    return replace_by_rename(path, bytes);
  }
  return write_in_place(path, bytes);
}

std::error_code create_new_file(const std::string& path, std::optional<FileIdentity>& created) {
  created.reset();
  // O_EXCL with O_CREAT fails wherever any entry stands, a link too.
  Descriptor file(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666));
  if (!file.valid()) {
    if (errno == EEXIST) return {};
    return last_os_error();
  }
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return last_os_error();
  created = FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                         static_cast<std::uint64_t>(status.st_ino)};
  return file.close();
}

std::error_code remove_created_file(const std::string& path, const FileIdentity& created) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return last_os_error();
  const FileIdentity found{static_cast<std::uint64_t>(status.st_dev),
                           static_cast<std::uint64_t>(status.st_ino)};
  // As with write_file, only someone who may write the directory could swap
  // the entry between this look and the unlink.
  if (found != created) return not_the_created_file();
  return remove_file(path);
}

std::error_code remove_file(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return last_os_error();
  return {};
}

}  // namespace runner::platform
