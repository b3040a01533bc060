#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>

#include "runner/io_error.hpp"
#include "runner/platform/temp_dir.hpp"

namespace runner::platform {
namespace {

// Called for every entry, children before their directory. Errors are
// ignored so that one stubborn entry does not keep the rest from going.
int remove_entry(const char* path, const struct stat*, int type, struct FTW*) {
  if (type == FTW_DP || type == FTW_D || type == FTW_DNR) {
    (void)::rmdir(path);  // best effort, see above
  } else {
    (void)::unlink(path);  // best effort, see above
  }
  return 0;
}

}  // namespace

std::string system_temp_dir() {
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && *tmpdir != '\0') return tmpdir;
  return "/tmp";
}

std::error_code make_temp_dir(std::string_view prefix, std::string& path) {
  std::string pattern = system_temp_dir();
  if (pattern.back() != '/') pattern += '/';
  pattern += prefix;
  pattern += "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return last_os_error();
  path = std::move(pattern);
  return {};
}

void remove_tree(const std::string& path) noexcept {
  // A handful of descriptors is plenty; nftw reuses them past that depth.
  constexpr int kOpenDirs = 16;
  (void)::nftw(path.c_str(), remove_entry, kOpenDirs, FTW_DEPTH | FTW_PHYS);
}

}  // namespace runner::platform
