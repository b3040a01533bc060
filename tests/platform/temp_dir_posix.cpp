// Temporary directories on POSIX systems: only making and removing them with the system's calls.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runner/io_error.hpp"
#include "runner/platform/environment.hpp"
#include "tests/platform/temp_dir.hpp"

namespace golden::platform {
namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Directories deeper than this many levels below the one being emptied have
// their descriptors closed and are opened again through ".." on the way
// back, so that a deep tree never runs out of descriptors.
constexpr std::size_t kOpenLevels = 32;

// Another try at a directory whose removal failed because something was
// added to it meanwhile.
constexpr int kPasses = 3;

// One directory on the way down: its descriptor (-1 while closed), its
// identity, to recognise it when it is opened again through "..", its
// entries and how far they have been handled.
struct Level {
  int fd = -1;
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;  // in its parent
  std::vector<std::string> entries;
  std::size_t next = 0;
  int passes = 0;
};

void close_fd(int& fd) {
  // A descriptor of a directory opened for reading has nothing to flush.
  if (fd >= 0) (void)::close(fd);
  fd = -1;
}

bool identify(Level& level) {
  struct stat info {};
  if (::fstat(level.fd, &info) != 0) return false;
  level.device = info.st_dev;
  level.inode = info.st_ino;
  return true;
}

// Reads the directory's entries afresh. A directory that cannot be read
// gives none; its removal then fails, and it stays.
void list_entries(Level& level) {
  level.entries.clear();
  level.next = 0;
  ++level.passes;
  const int copy = ::fcntl(level.fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return;
  DIR* dir = ::fdopendir(copy);
  if (dir == nullptr) {
    (void)::close(copy);  // only read from; nothing to flush
    return;
  }
  // The copy shares the reading position with the earlier passes.
  ::rewinddir(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    level.entries.emplace_back(name);
  }
  (void)::closedir(dir);  // as above
}

// Opens the parent of `child` through "..", provided it is still the
// directory it was: one that has been moved elsewhere is left alone.
bool reopen_parent(const Level& child, Level& parent) {
  const int fd = ::openat(child.fd, "..", kDirectoryFlags);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || info.st_dev != parent.device || info.st_ino != parent.inode) {
    (void)::close(fd);  // only read from
    return false;
  }
  parent.fd = fd;
  return true;
}

class TreeRemoval {
 public:
  explicit TreeRemoval(DescentProbe probe) : probe_(probe) {}
  TreeRemoval(const TreeRemoval&) = delete;
  TreeRemoval& operator=(const TreeRemoval&) = delete;
  ~TreeRemoval() {
    for (Level& level : levels_) close_fd(level.fd);
  }

  // Empties the directory open on `top`; whether it could be emptied.
  void empty(int top) {
    Level root;
    root.fd = top;
    if (!identify(root)) {
      close_fd(root.fd);
      return;
    }
    levels_.push_back(std::move(root));
    while (!levels_.empty()) {
      Level& level = levels_.back();
      if (level.next == level.entries.size()) {
        if (level.passes < kPasses && (level.passes == 0 || !level.entries.empty())) {
          list_entries(level);
          if (!level.entries.empty()) continue;
        }
        if (!leave()) return;
        continue;
      }
      const std::string& name = level.entries[level.next++];
      // Anything but a directory goes at once, a symbolic link included.
      if (::unlinkat(level.fd, name.c_str(), 0) == 0 || (errno != EISDIR && errno != EPERM)) {
        continue;
      }
      enter(level, name);
    }
  }

 private:
  void enter(Level& parent, const std::string& name) {
    if (probe_.before_descent != nullptr) probe_.before_descent(probe_.context, name);
    Level child;
    child.name = name;
    child.fd = ::openat(parent.fd, name.c_str(), kDirectoryFlags);
    if (child.fd < 0) {
      // Swapped for a link or a file since it was seen: remove that instead.
      if (errno == ELOOP || errno == ENOTDIR) (void)::unlinkat(parent.fd, name.c_str(), 0);
      return;
    }
    if (!identify(child)) {
      close_fd(child.fd);
      return;
    }
    levels_.push_back(std::move(child));
    if (levels_.size() > kOpenLevels) close_fd(levels_[levels_.size() - 1 - kOpenLevels].fd);
  }

  // Leaves the innermost directory, emptied as far as it goes, and removes
  // it from its parent. False when the way back is lost, which ends the
  // removal there.
  bool leave() {
    Level done = std::move(levels_.back());
    levels_.pop_back();
    if (levels_.empty()) {
      close_fd(done.fd);
      return true;
    }
    Level& parent = levels_.back();
    const bool parent_open = parent.fd >= 0 || reopen_parent(done, parent);
    close_fd(done.fd);
    if (!parent_open) return false;
    // Best effort: a directory that could not be emptied stays.
    (void)::unlinkat(parent.fd, done.name.c_str(), AT_REMOVEDIR);
    return true;
  }

  DescentProbe probe_;
  std::vector<Level> levels_;
};

}  // namespace

std::string system_temp_dir() {
  // A build system that runs the suite as its test (Bazel) names the test's
  // own temporary directory in TEST_TMPDIR, and cleans it up afterwards.
  for (const char* name : {"TEST_TMPDIR", "TMPDIR"}) {
    std::optional<std::string> dir = runner::platform::environment_text(name);
    if (dir && !dir->empty()) return std::move(*dir);
  }
  return "/tmp";
}

std::error_code make_temp_dir(std::string_view prefix, std::string& path) {
  std::string pattern = system_temp_dir();
  if (pattern.back() != '/') pattern += '/';
  pattern += prefix;
  pattern += "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return runner::last_os_error();
  path = std::move(pattern);
  return {};
}

void remove_tree(const std::string& path, DescentProbe probe) noexcept {
  if (path.empty()) return;
  const int top = ::open(path.c_str(), kDirectoryFlags);
  if (top < 0) {
    // Not a directory (a link put in its place, say): remove just that.
    if (errno == ELOOP || errno == ENOTDIR) (void)::unlink(path.c_str());
    return;
  }
  try {
    TreeRemoval(probe).empty(top);
  } catch (...) {
    // Out of memory for the list of names: whatever is left stays, as with
    // any other error of the removal.
  }
  // The last component is never followed by rmdir.
  (void)::rmdir(path.c_str());
}

}  // namespace golden::platform
