// Temporary directories on Windows: only the system's calls; trees go through tree_removal_windows.
#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "runner/io_error.hpp"
#include "runner/platform/environment.hpp"
#include "runner/platform/wide_text.hpp"
#include "tests/platform/temp_dir.hpp"
#include "tests/platform/tree_removal_windows.hpp"

namespace golden::platform {
namespace {

using runner::platform::from_wide;
using runner::platform::to_wide;

using GetTempPath2Function = DWORD(WINAPI*)(DWORD, LPWSTR);

// Windows 11's GetTempPath2W, which gives processes running as SYSTEM a
// directory of their own; looked up, as older systems (and Wine 8) lack it.
GetTempPath2Function get_temp_path2() {
  const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  const FARPROC found = kernel == nullptr ? nullptr : ::GetProcAddress(kernel, "GetTempPath2W");
  GetTempPath2Function typed = nullptr;
  std::memcpy(&typed, &found, sizeof typed);
  return typed;
}

// A name part nobody can guess: 16 random bytes from the system's
// generator, in hexadecimal.
std::error_code random_suffix(std::string& suffix) {
  unsigned char bytes[16];
  const NTSTATUS status =
      ::BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (!BCRYPT_SUCCESS(status)) return {ERROR_GEN_FAILURE, std::system_category()};
  constexpr char kDigits[] = "0123456789abcdef";
  suffix.clear();
  for (const unsigned char byte : bytes) {
    suffix += kDigits[byte >> 4];
    suffix += kDigits[byte & 0xF];
  }
  return {};
}

}  // namespace

std::string system_temp_dir() {
  // A build system that runs the suite as its test (Bazel) names the test's
  // own temporary directory in TEST_TMPDIR, and cleans it up afterwards.
  // UTF-8, as every program carries the UTF-8 code-page manifest.
  std::optional<std::string> test_tmpdir = runner::platform::environment_text("TEST_TMPDIR");
  if (test_tmpdir && !test_tmpdir->empty()) return std::move(*test_tmpdir);
  wchar_t path[MAX_PATH + 2] = {};
  const GetTempPath2Function path2 = get_temp_path2();
  const DWORD length =
      path2 != nullptr ? path2(MAX_PATH + 1, path) : ::GetTempPathW(MAX_PATH + 1, path);
  return length == 0 || length > MAX_PATH + 1 ? std::string() : from_wide({path, length});
}

// The directory takes the access rules of the user's temporary directory,
// which only the user and the system's administrators may read.
std::error_code make_temp_dir(std::string_view prefix, std::string& path) {
  std::string base = system_temp_dir();
  if (base.empty()) return runner::last_os_error();
  if (base.back() != '\\' && base.back() != '/') base += '\\';
  base += prefix;
  // A name taken meanwhile is tried again with another suffix.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string suffix;
    if (auto error = random_suffix(suffix)) return error;
    const std::string candidate = base + suffix;
    std::wstring wide;
    if (!to_wide(candidate, wide)) return runner::last_os_error();
    if (::CreateDirectoryW(wide.c_str(), nullptr)) {
      path = candidate;
      return {};
    }
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return runner::last_os_error();
  }
  return {ERROR_ALREADY_EXISTS, std::system_category()};
}

void remove_tree(const std::string& path, DescentProbe probe) noexcept {
  // Best effort: whatever cannot be removed stays, silently.
  (void)remove_tree_reporting(path, probe);
}

}  // namespace golden::platform
