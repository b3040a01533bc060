#include <windows.h>

#include <cstdlib>
#include <string>

#include "runner/platform/files.hpp"
#include "runner/platform/wide_text.hpp"

namespace runner::platform {

std::FILE* open_file(const std::string& path, const char* mode) {
  // "N" makes the handle not inheritable at the open itself: a child that a
  // parallel test starts in between cannot inherit it.
  std::wstring wide_path;
  std::wstring wide_mode;
  if (!to_wide(path, wide_path) || !to_wide(std::string(mode) + "N", wide_mode)) return nullptr;
  std::FILE* file = ::_wfopen(wide_path.c_str(), wide_mode.c_str());
  // The C library keeps the system's error of a failed open in _doserrno;
  // the calls after it may have changed the last error.
  if (file == nullptr && _doserrno != 0) ::SetLastError(static_cast<DWORD>(_doserrno));
  return file;
}

// The console is written through the standard handles (GetStdHandle), never
// through a descriptor number, so a file opened while one of them is closed
// cannot take its place.
void reserve_standard_descriptors() {}

}  // namespace runner::platform
