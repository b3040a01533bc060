// The files seam against what a POSIX system may put at a path besides a
// regular file: links, dangling or not, named pipes and devices (made in a
// scratch directory: a twin of the null device, where the test may make
// device nodes). Nothing is opened in a way that waits.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include "runner/files_testing.hpp"
#include "runner/io_error.hpp"
#include "runner/platform/files.hpp"

namespace runner::platform {
namespace {

namespace fs = std::filesystem;
using runner::testing::Scratch;
using runner::testing::write;

const std::string kVictim = "what someone else keeps";

// What a row puts at the path before the call.
enum class Standing {
  Nothing,
  LinkToVictim,  // a symbolic link to a file with data in another directory
  DanglingLink,
  NamedPipe,
  NullDevice,  // a twin of /dev/null
};

// Makes the entry; false when the system does not let this process make it
// (device nodes need privilege).
bool make(Standing standing, const std::string& path, const fs::path& victim) {
  switch (standing) {
    case Standing::Nothing: return true;
    case Standing::LinkToVictim: fs::create_symlink(victim, path); return true;
    case Standing::DanglingLink: fs::create_symlink(victim.parent_path() / "nowhere", path); return true;
    case Standing::NamedPipe: return ::mkfifo(path.c_str(), 0600) == 0;
    case Standing::NullDevice: return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  }
  return false;
}

// Reads on a thread of its own, so that a read that waits fails the test
// instead of hanging it: an open that waits on a named pipe is then released
// by opening it for both reading and writing.
std::error_code read_without_hanging(const std::string& path) {
  auto reading = std::async(std::launch::async, [&path] {
    std::string bytes;
    return read_file(path, bytes);
  });
  if (reading.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
    ADD_FAILURE() << "the read waits";
    do {
      const int releaser = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      if (releaser >= 0) ::close(releaser);
    } while (reading.wait_for(std::chrono::milliseconds(100)) == std::future_status::timeout);
  }
  return reading.get();
}

TEST(ReadFile, RefusesPipesAndDevicesWithoutWaiting) {
  const std::pair<Standing, std::string> cases[] = {
      {Standing::NamedPipe, "a named pipe, not a regular file"},
      {Standing::NullDevice, "a device, not a regular file"},
      {Standing::DanglingLink, "No such file or directory (os error 2)"},
  };
  for (const auto& [standing, message] : cases) {
    SCOPED_TRACE(message);
    Scratch scratch;
    const std::string path = scratch / "golden";
    if (!make(standing, path, scratch.path() / "victim")) continue;
    EXPECT_EQ(os_error_text(read_without_hanging(path)), message);
  }
  // A link to a regular file is read through.
  const Scratch scratch;
  write(scratch.path() / "victim", kVictim);
  make(Standing::LinkToVictim, scratch / "link", scratch.path() / "victim");
  std::string bytes;
  EXPECT_FALSE(read_file(scratch / "link", bytes));
  EXPECT_EQ(bytes, kVictim);
}

}  // namespace
}  // namespace runner::platform
