// Writing a whole buffer to a descriptor, as the benchmark's helper
// programs do.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace bench {

// Writes every byte, retrying short and interrupted writes; false on any
// other error.
inline bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace bench
