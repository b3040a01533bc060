// Test aids of the POSIX-only tests of what is not a regular file: twins of
// the memory devices made in a directory of the test's own, and a call that
// may wait on a named pipe run so that waiting fails the test instead of
// hanging it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <utility>

namespace runner::testing {

// A twin of the memory device with this minor number (3 the null device, 7
// the full one) at `path`; false where this process may not make device
// nodes, or may not open them there (a file system mounted nodev).
inline bool make_device(const std::string& path, unsigned minor_number) {
  if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor_number)) != 0) return false;
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Runs `call` on a thread of its own and gives its result. When it has not
// returned within `limit`, the test fails with `what_waits`, and each open
// that waits on a named pipe at `pipe` is released by opening it for both
// reading and writing, until the call returns.
template <typename Call>
auto call_without_hanging(const std::string& pipe, std::chrono::seconds limit,
                          const char* what_waits, Call call) {
  auto calling = std::async(std::launch::async, std::move(call));
  if (calling.wait_for(limit) == std::future_status::timeout) {
    ADD_FAILURE() << what_waits;
    do {
      const int releaser = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      if (releaser >= 0) ::close(releaser);
    } while (calling.wait_for(std::chrono::milliseconds(100)) == std::future_status::timeout);
  }
  return calling.get();
}

}  // namespace runner::testing
